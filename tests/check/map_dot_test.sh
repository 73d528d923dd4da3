#!/bin/sh
# The maps of thicket-check --map are DOT that Graphviz's dot renders: the
# Lighthouse's map (which must equal the one shown in the guide) and the map
# of a game whose values hold quotes, backslashes, blanks and control bytes,
# and one whose values are long.
# Exits 77 (skipped) when dot is not installed; tools/deps.sh installs it.
# Usage: map_dot_test.sh THICKET_CHECK SOURCE_DIR
checker=$1
source=$2
command -v dot > /dev/null 2>&1 || { echo "dot is not installed"; exit 77; }
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failed=0

"$checker" --map room "$source/examples/lighthouse.json" < /dev/null > "$work/lighthouse.dot" ||
  { echo "--map room failed on the Lighthouse"; failed=1; }
if ! cmp -s "$source/docs/images/lighthouse-room.dot" "$work/lighthouse.dot"; then
  echo "docs/images/lighthouse-room.dot is not the map thicket-check writes now:"
  diff "$source/docs/images/lighthouse-room.dot" "$work/lighthouse.dot"
  failed=1
fi

cat > "$work/odd.json" <<'GAME'
{
  "synonyms": [],
  "start": ["s:v=a \"quoted\" value", "s:v=back\\slash\\"],
  "game": {
    "go": {"\"in\"": "s:v=tab\there", "": "s:v="},
    "*status*": [
      {"*if*": "v=back\\slash\\", "x": ["s:v=line\nend", "s:v=  é  "]},
      {"*if*": "v=never", "y": "s:v=gone"}
    ]
  }
}
GAME
"$checker" --map v "$work/odd.json" < /dev/null > "$work/odd.dot" ||
  { echo "--map v failed"; failed=1; }

# Values and a label longer than a message quotes, two values alike in
# their first 60 bytes, and a long variable name: shown by their heads, the
# values still two nodes.
name=$(printf 'v%.0s' $(seq 70))
head=$(printf '0%.0s' $(seq 70))
word=$(printf 'w%.0s' $(seq 80))
cat > "$work/long.json" <<GAME
{
  "synonyms": [],
  "start": "s:$name=${head}a",
  "game": {"*status*": {"*if*": "$name=${head}a", "$word": "s:$name=${head}b"}}
}
GAME
"$checker" --map "$name" "$work/long.json" < /dev/null > "$work/long.dot" ||
  { echo "--map failed on long values"; failed=1; }

for map in lighthouse odd long; do
  if ! dot -Tsvg "$work/$map.dot" < /dev/null > "$work/$map.svg" 2> "$work/$map.err" ||
     [ -s "$work/$map.err" ] || ! grep -q '<svg' "$work/$map.svg"; then
    echo "dot does not render the map $map:"
    cat "$work/$map.err" "$work/$map.dot"
    failed=1
  fi
done
# One node for each of the eight values, the unset one included, besides
# the start point and the "any state" node.
nodes=$(grep -c 'class="node"' "$work/odd.svg")
if [ "$nodes" -ne 10 ]; then
  echo "the odd map has $nodes nodes, not 10:"
  cat "$work/odd.dot"
  failed=1
fi
# The start point and the two values.
nodes=$(grep -c 'class="node"' "$work/long.svg")
if [ "$nodes" -ne 3 ]; then
  echo "the long map has $nodes nodes, not 3:"
  cat "$work/long.dot"
  failed=1
fi
exit $failed
