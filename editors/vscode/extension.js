// Starts thicket-lsp for thicket game files and stops it with the editor.
// Everything an author sees (findings, hover, definitions, references,
// completion, the outline, rename and quick fixes) comes from the server.
'use strict';

const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

let client;

function activate(context) {
  const command = vscode.workspace.getConfiguration('thicket').get('server.path') || 'thicket-lsp';
  const server = { command, transport: TransportKind.stdio };
  client = new LanguageClient('thicket', 'thicket', server, {
    documentSelector: [{ language: 'thicket' }],
  });
  context.subscriptions.push(client);
  return client.start().catch((error) => {
    vscode.window.showErrorMessage(
      `thicket-lsp could not be started (${command}): ${error.message}. ` +
        'Install thicket, or name the program in the setting thicket.server.path.');
  });
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
