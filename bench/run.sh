#!/usr/bin/env bash
# Builds the release preset, runs every benchmark of bench/ once and prints
# the table of figures against their goals. Takes about six minutes and, for
# the memory measure, 2.3 GB of free space in the temporary directory
# (checked first; the generated lists are deleted afterwards).
#
#   bench/run.sh                       # build in build/release
#   BUILD_DIR=build/mine bench/run.sh  # another build directory
#   bench/run.sh --benchmark_filter=Scan   # extra arguments go to the benchmark
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-build/release}
cd "$source_dir"

cmake --preset release -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target tembrel tembrel_bench >/dev/null

temp=${TMPDIR:-/tmp}
echo "free space in $temp:"
df -h "$temp" | tail -n 1
echo

results="$build_dir/bench/results.json"
"$build_dir/bench/tembrel_bench" --benchmark_out="$results" --benchmark_out_format=json \
  --benchmark_counters_tabular=false "$@" >"$build_dir/bench/console.txt"
python3 bench/table.py "$results"
