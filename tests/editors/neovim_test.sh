#!/bin/sh
# Runs neovim_test.lua in headless Neovim against the thicket-lsp in BIN_DIR,
# with no standard input and with Neovim's logs and state kept in WORK_DIR.
# A Lua error that stops the script before it quits ends Neovim with status 2
# (the second -c), so that nothing waits for the test's time limit.
# Usage: neovim_test.sh NVIM SOURCE_DIR BIN_DIR WORK_DIR
set -e
nvim=$1 source_dir=$2 bin_dir=$3 work_dir=$4
rm -rf "$work_dir"
mkdir -p "$work_dir"
THICKET_SOURCE_DIR=$source_dir THICKET_BIN_DIR=$bin_dir THICKET_WORK_DIR=$work_dir \
XDG_CACHE_HOME=$work_dir/cache XDG_STATE_HOME=$work_dir/state XDG_DATA_HOME=$work_dir/data \
XDG_CONFIG_HOME=$work_dir/config \
  exec "$nvim" --headless --clean -i NONE \
    -c "luafile $source_dir/tests/editors/neovim_test.lua" -c 'cquit 2' </dev/null
