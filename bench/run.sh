#!/bin/sh
# Builds thicket with the benchmarks into build-bench, writes the generated
# games and scripts, runs the side-by-side comparisons RUNS times (default 5)
# and prints the medians and ratios, then runs the microbenchmarks.
#   bench/run.sh [RUNS]
set -e
cd "$(dirname "$0")/.."
runs=${1:-5}
build=build-bench
data=$build/bench-data

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTHICKET_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target thicket thicket_bench_gen bare_parse minimal_io \
  line_timer model_memory bench_compare lsp_latency thicket-lsp thicket_rooms_gen check_timer \
  thicket_micro thicket-test explore_memory

# The generator is deterministic: the same options write the same bytes.
mkdir -p "$data"
gen=$build/bench/thicket_bench_gen
"$gen" "$data/big.json" "$data/big.txt" --bytes 50000000 --text 80 --lines 10
for size in 1k:1000 1m:1000000; do
  name=nodes${size%%:*}
  nodes=${size#*:}
  "$gen" "$data/$name.json" "$data/$name.txt" --nodes "$nodes" --lines 20000
  "$gen" /dev/null "$data/$name-local.txt" --nodes "$nodes" --lines 20000 --stay 50
done
# Every reply of the small game is one text of 40 bytes; minimal_io writes 40.
"$gen" "$data/small.json" "$data/small.txt" --nodes 200 --fixed --text 40 --lines 1000000
# A game of 5 MB for the language server.
"$gen" "$data/lsp5mb.json" /dev/null --bytes 5000000
# The guide's rooms for the checker: moves with c:look, with c:look alone,
# with s: alone; and 5 MB of them.
rooms=$build/bench/thicket_rooms_gen
for count in 1000 2000 4000 8000; do
  "$rooms" "$data/rooms$count.json" --rooms "$count"
done
"$rooms" "$data/rooms8000-look.json" --rooms 8000 --moves look
"$rooms" "$data/rooms8000-set.json" --rooms 8000 --moves set
"$rooms" "$data/rooms5mb.json" --bytes 5000000

echo "machine: $(nproc) cores, $(lscpu 2>/dev/null | sed -n 's/^Model name: *//p')"
"$build/bench/bench_compare" "$build/thicket" "$data" "$runs" 40
for game in big nodes1m; do
  echo "memory after load, $game.json: $("$build/bench/model_memory" "$data/$game.json")"
done
# The language server: findings after opening a game and after each change.
"$build/bench/lsp_latency" "$build/thicket-lsp" examples/lighthouse.json 50
"$build/bench/lsp_latency" "$build/thicket-lsp" "$data/lsp5mb.json" 10
# The checker on the rooms and the large games, apart from reading the file.
for game in rooms1000 rooms2000 rooms4000 rooms8000 rooms8000-look rooms8000-set rooms5mb \
    lsp5mb; do
  "$build/bench/check_timer" "$data/$game.json" "$runs"
done
# Exploration with one job and with two, and the bytes a state of the search.
python3 bench/explore_jobs.py "$build/thicket-test" "$runs"
for jobs in 1 2; do
  echo "explore_rooms.json, $jobs jobs: $("$build/bench/explore_memory" bench/explore_rooms.json "$jobs")"
done
"$build/bench/thicket_micro" --benchmark_min_time=0.2
