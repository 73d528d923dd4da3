#!/bin/sh
# Unpacks Debian's source of JsonCpp, the version the native build links, into
# DIR (default build-wasm/jsoncpp), for the WebAssembly build. apt gets a
# source list, package lists and a cache of its own in a scratch folder, made
# from the machine's own package sources with deb-src in place of deb: the
# machine's apt configuration and package lists stay exactly as they were.
set -e
cd "$(dirname "$0")/.."
dest=${1:-build-wasm/jsoncpp}
if [ -f "$dest/include/json/json.h" ]; then exit 0; fi

version=$(dpkg-query -W -f='${source:Version}' libjsoncpp-dev 2>/dev/null || true)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/sources.list.d" "$scratch/lists/partial" "$scratch/cache/archives/partial" \
  "$scratch/unpack"
: > "$scratch/sources.list"
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list > "$scratch/sources.list"
fi
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed 's/^Types:.*$/Types: deb-src/' "$f" > "$scratch/sources.list.d/$(basename "$f")"
done
for f in /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" > "$scratch/sources.list.d/$(basename "$f")"
done

apt_private() {
  apt-get -q -o Dir::Etc::SourceList="$scratch/sources.list" \
    -o Dir::Etc::SourceParts="$scratch/sources.list.d" \
    -o Dir::State::Lists="$scratch/lists" \
    -o Dir::Cache="$scratch/cache" \
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= \
    -o APT::Sandbox::User=root "$@"
}
apt_private update >&2
package=libjsoncpp
[ -z "$version" ] || package="libjsoncpp=$version"
(cd "$scratch/unpack" && apt_private source --download-only "$package" >&2)
# dpkg-source applies Debian's patches, as in the library the native build uses.
(cd "$scratch/unpack" && dpkg-source -q --no-check -x libjsoncpp_*.dsc tree >&2)
mkdir -p "$(dirname "$dest")"
rm -rf "$dest"
mv "$scratch/unpack/tree" "$dest"
test -f "$dest/include/json/json.h"
echo "JsonCpp source ${version:-(newest)} in $dest" >&2
