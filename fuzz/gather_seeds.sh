#!/bin/sh
# Copies the games of the example and of the end-to-end cases into the seed
# corpora: each game alone for the loading target, each game with its input
# after a "%%" line for the playing target. Hand-written seeds are kept.
set -e
cd "$(dirname "$0")/.."
seed() {  # seed NAME GAME [STDIN]
  cp "$2" "fuzz/corpus/load/$1.json"
  { cat "$2"; printf '\n%%%%\n'; [ -z "$3" ] || cat "$3"; } > "fuzz/corpus/play/$1"
}
seed example-cellar examples/cellar.json examples/cellar.walkthrough
for dir in tests/cases/*/; do
  name=$(basename "$dir")
  [ -f "$dir/game.json" ] || continue
  stdin=""
  [ -f "$dir/stdin" ] && stdin="$dir/stdin"
  seed "case-$name" "$dir/game.json" "$stdin"
done
