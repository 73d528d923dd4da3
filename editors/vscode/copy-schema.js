// Run by vsce before packaging: the extension carries the game file schema
// of the source tree it belongs to, docs/thicket-game.schema.json, so that
// there is one copy to keep up to date. THICKET_SOURCE_DIR names the tree
// when the folder is packaged from a copy elsewhere.
'use strict';

const fs = require('fs');
const path = require('path');

const source = process.env.THICKET_SOURCE_DIR || path.join(__dirname, '..', '..');
fs.copyFileSync(path.join(source, 'docs', 'thicket-game.schema.json'),
                path.join(__dirname, 'thicket-game.schema.json'));
