#!/bin/sh
# Builds the web player into DIR (default build-wasm): the library's sources
# (the list thicket_core is built from) and JsonCpp's, compiled by Debian's
# emscripten into one script with the WebAssembly inside, beside the page's
# own files. tools/deps.sh installs emscripten; tools/jsoncpp-source.sh
# unpacks JsonCpp's source.
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
out=${1:-build-wasm}
mkdir -p "$out/obj" "$out/player"
out=$(cd "$out" && pwd)
tools/jsoncpp-source.sh "$out/jsoncpp"

# emscripten's optimizer runs on node and needs Debian's acorn.
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_PATH

version=$(sed -n 's/^project(thicket VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
core=$(sed -n '/^add_library(thicket_core STATIC/,/^)/p' CMakeLists.txt | grep '\.cpp$' | tr -d ' ')
flags="-std=c++17 -Os -fexceptions -Wall -Wextra"

objects=""
compile() {  # source, object, extra flags
  if [ ! -f "$2" ] || [ "$1" -nt "$2" ] || [ -n "$(find src -name '*.h' -newer "$2" | head -n 1)" ]; then
    echo "em++ $1" >&2
    # shellcheck disable=SC2086
    em++ $flags $3 -c "$1" -o "$2"
  fi
  objects="$objects $2"
}
pids=""
for src in $core src/web/page_streams.cpp src/web/web_main.cpp; do
  obj="$out/obj/$(echo "$src" | tr / _).o"
  compile "$root/$src" "$obj" "-I$root/src -I$out/jsoncpp/include -DTHICKET_VERSION=\"$version\""
done
for src in json_reader json_value json_writer; do
  compile "$out/jsoncpp/src/lib_json/$src.cpp" "$out/obj/jsoncpp_$src.o" \
    "-I$out/jsoncpp/include -I$out/jsoncpp/src/lib_json"
done

# shellcheck disable=SC2086
em++ $flags $objects -o "$out/player/thicket-engine.js" \
  -sASYNCIFY -sMODULARIZE -sEXPORT_NAME=createThicketEngine -sENVIRONMENT=web \
  -sSINGLE_FILE=1 -sFILESYSTEM=0 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16MB \
  -sEXPORTED_FUNCTIONS=_thicketPlay,_malloc,_free -sEXPORTED_RUNTIME_METHODS=ccall,HEAPU8 \
  -sINCOMING_MODULE_JS_API=thicketReadLine,thicketWrite,print,printErr
cp src/web/player.html src/web/player.css src/web/player.js "$out/player/"
echo "web player in $out/player" >&2
cp src/web/thicket-publish "$out/thicket-publish"
