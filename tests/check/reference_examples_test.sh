#!/bin/sh
# Runs thicket-check on each example of its reference (a ```json block
# followed at once by a ``` block) and fails unless the output is exactly the
# second block.
# Usage: reference_examples_test.sh THICKET_CHECK REFERENCE
checker=$1
reference=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
awk -v dir="$work" '
  /^```json$/ { n++; mode = "game"; next }
  /^```$/ && mode == "game" { mode = "between"; next }
  /^```$/ && mode == "between" { mode = "want"; next }
  /^```$/ && mode == "want" { mode = ""; next }
  mode == "between" { mode = "" }
  mode == "game" { print > (dir "/" n ".json") }
  mode == "want" { print > (dir "/" n ".want") }
' "$reference"
count=0
failed=0
for want in "$work"/*.want; do
  [ -f "$want" ] || continue
  example=${want%.want}
  mkdir "$example.d" && cp "$example.json" "$example.d/game.json"
  (cd "$example.d" && "$checker" game.json < /dev/null > ../got 2>&1)
  if ! cmp -s "$want" "$work/got"; then
    echo "example $(basename "$example") of $reference differs:"
    diff "$want" "$work/got"
    failed=1
  fi
  count=$((count + 1))
done
if [ "$count" -eq 0 ]; then
  echo "no examples found in $reference"
  exit 1
fi
exit $failed
