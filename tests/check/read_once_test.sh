#!/bin/sh
# Checks the game of every case in tests/check-cases as standard input
# (redirected from the file, and through a pipe) and through a FIFO. A pipe
# or a FIFO gives its bytes only once, so each output must be exactly that of
# the case's game.json, with the file name in its place: the same findings at
# the same lines and columns, and the same exit status.
# Usage: read_once_test.sh THICKET_CHECK CASES_DIR
checker=$1
cases=$2
case $checker in /*) ;; *) checker=$PWD/$checker ;; esac
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkfifo "$work/fifo" || exit 1

# Runs the checker with a hang guard and prints its output and exit status.
check() {
  timeout -k 5 60 "$checker" "$@" 2>&1
  echo "status $?"
}

count=0
failed=0
for dir in "$cases"/*/; do
  [ -f "$dir/game.json" ] || continue
  name=$(basename "$dir")
  (cd "$dir" && check game.json < /dev/null) > "$work/want"
  for how in redirect pipe fifo; do
    case $how in
      redirect)
        file=/dev/stdin
        (cd "$dir" && check /dev/stdin < game.json) > "$work/got" ;;
      pipe)
        file=/dev/stdin
        (cd "$dir" && cat game.json | check /dev/stdin) > "$work/got" ;;
      fifo)
        file=$work/fifo
        cat "$dir/game.json" > "$work/fifo" &
        writer=$!
        check "$work/fifo" < /dev/null > "$work/got"
        kill "$writer" 2> /dev/null
        wait "$writer" 2> /dev/null ;;
    esac
    sed "s|^game\.json:|$file:|" "$work/want" > "$work/renamed"
    if ! cmp -s "$work/renamed" "$work/got"; then
      echo "case $name, game read through a $how, differs from game.json:"
      diff "$work/renamed" "$work/got"
      failed=1
    fi
  done
  count=$((count + 1))
done
if [ "$count" -eq 0 ]; then
  echo "no cases with a game.json found in $cases"
  exit 1
fi
exit $failed
