#!/bin/sh
# Runs thicket-check on every game file in examples/ and docs/examples/ (and
# their subfolders). Each must check clean (no output, status 0), except the
# few that show mistakes on purpose: those must give exactly the kinds of
# finding listed for them below, no fewer and no others.
# Usage: games_check_clean_test.sh THICKET_CHECK SOURCE_DIR
checker=$1
cd "$2" || exit 1

# FILE CODES: the codes, sorted and comma-separated, that FILE must give.
on_purpose='docs/examples/directives.json unknown-directive
docs/examples/pitfalls.json bad-condition,command-loop,null-member,untypable-key'

files=$(find examples docs/examples -name '*.json' -type f 2>/dev/null | LC_ALL=C sort)
if [ -z "$files" ]; then
  echo "no game files found under examples/ or docs/examples/"
  exit 1
fi
failed=0
for file in $files; do
  output=$("$checker" "$file" < /dev/null 2>&1)
  status=$?
  wanted=$(printf '%s\n' "$on_purpose" | awk -v f="$file" '$1 == f { print $2 }')
  if [ -n "$wanted" ]; then
    codes=$(printf '%s\n' "$output" | sed -n 's/.*\[\([a-z-]*\)\]$/\1/p' | LC_ALL=C sort -u |
            paste -sd, -)
    if [ "$status" -eq 1 ] || [ "$codes" != "$wanted" ]; then
      echo "$file should give exactly $wanted (status $status, got ${codes:-nothing}):"
      echo "$output"
      failed=1
    fi
  elif [ "$status" -ne 0 ] || [ -n "$output" ]; then
    echo "$file does not check clean (status $status):"
    echo "$output"
    failed=1
  fi
done
exit $failed
