// Activates the packaged Visual Studio Code extension in Node.js, with the
// editor's API and the language client stood in for, and checks that it
// starts the server the way the package declares: the program of the setting
// thicket.server.path over standard input and output, for documents of the
// language that the package contributes; that deactivating stops it; and
// that a program that cannot be started is reported.
// The language client is resolved in the package's own node_modules, so a
// package that lacks it fails here as it would in the editor.
// Usage: node vscode_activate_test.js UNPACKED_EXTENSION_DIR
'use strict';

const assert = require('assert');
const fs = require('fs');
const Module = require('module');
const path = require('path');

const extensionDir = path.resolve(process.argv[2]);
const manifest = JSON.parse(fs.readFileSync(path.join(extensionDir, 'package.json'), 'utf8'));
const main = path.join(extensionDir, manifest.main);
const clientModule = require.resolve('vscode-languageclient/node', { paths: [extensionDir] });

const started = [];
const errors = [];
let settings = {};
let startFails = false;

class LanguageClient {
  constructor(id, name, server, client) {
    Object.assign(this, { id, name, server, client, running: false });
    started.push(this);
  }
  start() {
    if (startFails) return Promise.reject(new Error('spawn ' + this.server.command + ' ENOENT'));
    this.running = true;
    return Promise.resolve();
  }
  stop() {
    this.running = false;
    return Promise.resolve();
  }
  dispose() {
    return this.stop();
  }
}

const vscode = {
  workspace: {
    getConfiguration(section) {
      assert.strictEqual(section, 'thicket');
      return { get: (key) => settings[key] };
    },
  },
  window: { showErrorMessage: (message) => errors.push(message) },
};

const resolve = Module._resolveFilename;
Module._resolveFilename = function (request, parent, ...rest) {
  if (request === 'vscode') return 'vscode';
  return resolve.call(this, request, parent, ...rest);
};
require.cache.vscode = { id: 'vscode', filename: 'vscode', loaded: true, exports: vscode };
require.cache[clientModule] = {
  id: clientModule, filename: clientModule, loaded: true,
  exports: { LanguageClient, TransportKind: { stdio: 0, ipc: 1 } },
};

const extension = require(main);
const language = manifest.contributes.languages[0].id;
const settingDefault = manifest.contributes.configuration.properties['thicket.server.path'].default;

async function activateWith(pathSetting, expectedCommand) {
  settings = { 'server.path': pathSetting };
  const context = { subscriptions: [] };
  await extension.activate(context);
  const client = started[started.length - 1];
  assert.ok(client, 'activate started no language client');
  assert.deepStrictEqual(client.server, { command: expectedCommand, transport: 0 });
  assert.deepStrictEqual(client.client.documentSelector, [{ language }]);
  assert.ok(client.running, 'the client was not started');
  assert.ok(context.subscriptions.includes(client), 'the client is not disposed with the extension');
  await extension.deactivate();
  assert.ok(!client.running, 'deactivate did not stop the client');
}

(async () => {
  await activateWith(undefined, settingDefault);
  await activateWith('/opt/thicket/bin/thicket-lsp', '/opt/thicket/bin/thicket-lsp');
  assert.deepStrictEqual(errors, []);

  // A program that cannot be started is reported, with the setting to change.
  startFails = true;
  settings = { 'server.path': '/nowhere/thicket-lsp' };
  await extension.activate({ subscriptions: [] });
  assert.strictEqual(errors.length, 1);
  assert.ok(errors[0].includes('/nowhere/thicket-lsp') && errors[0].includes('thicket.server.path'),
            errors[0]);
  console.log('the packaged extension starts and stops thicket-lsp');
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
