#!/bin/sh
# Installs what building and testing thicket needs on Debian.
set -e
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends \
  cmake make g++ libjsoncpp-dev libgtest-dev \
  clang libclang-rt-14-dev libbenchmark-dev groff-base dpkg-dev file graphviz \
  python3 python3-jsonschema lintian libedit-dev
# The web player: Debian's emscripten (its optimizer needs Debian's acorn),
# and Chromium driven through Selenium for the player's tests.
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends \
  emscripten node-acorn chromium chromium-driver python3-selenium
# thicket-lsp in a real editor: Neovim's own LSP client, run headless by the
# tests; tmux, Pillow and a monospace font to picture it for the guide
# (tools/neovim-screenshot.py).
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends \
  neovim tmux python3-pil fonts-dejavu-core
# axe-core, which the player's tests run in Chromium to check its
# accessibility, at a pinned version from the npm registry. Debian's npm only
# where none is there: it conflicts with a Node.js that brings its own.
if ! command -v npm >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends npm
fi
$sudo npm install --global --prefix /usr/local --no-fund --no-audit axe-core@4.14.1
# vsce, which packages the Visual Studio Code extension in editors/vscode,
# and the extension's own pinned dependencies, put in npm's cache so that the
# test that packages it installs them from there.
$sudo npm install --global --prefix /usr/local --no-fund --no-audit @vscode/vsce@3.9.2
extension=$(mktemp -d)
cp "$(dirname "$0")/../editors/vscode/package.json" "$(dirname "$0")/../editors/vscode/package-lock.json" "$extension"
(cd "$extension" && npm ci --omit=dev --no-fund --no-audit --ignore-scripts)
rm -rf "$extension"
