#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset) and runs every one of them for
# SECONDS, several at once, each on its committed seeds plus a working
# corpus of its own. Exits non-zero when any target reports a crash, a
# leak, a hang or a broken property; the input that did it is kept under
# the build directory's artifacts/.
#
#   fuzz/run-all.sh SECONDS [JOBS]
#
# Environment: FUZZ_BUILD (build directory, default build/fuzz), FUZZ_RUNS
# (stop a target after this many executions even before SECONDS),
# FUZZ_TARGETS (names to run, default all).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: fuzz/run-all.sh SECONDS [JOBS]}
jobs=${2:-4}
build=${FUZZ_BUILD:-build/fuzz}

mkdir -p "$build"
if ! { cmake --preset fuzz -B "$build" && cmake --build "$build" --target fuzz_all; } \
  >"$build/fuzz-build.log" 2>&1; then
  tail -40 "$build/fuzz-build.log"
  echo "fuzz: the targets do not build"
  exit 1
fi

# The longest input worth trying for each target: a little beyond the
# largest file the reader accepts, or a few lines of caller bytes.
declare -A max_len=(
  [file_list_scan]=16384 [prm_file]=8300 [opus_user]=2200 [lastuser_bbs]=400
  [date_text]=64 [date_reply]=64 [fossil_config]=256
  [line_editor]=2048 [telnet_line_editor]=2048 [whole_run]=1024 [door_sys]=4096
  [door32_sys]=1024 [files_bbs]=4096 [caller_record]=4096
)
targets=${FUZZ_TARGETS:-${!max_len[*]}}

mkdir -p "$build/corpus" "$build/artifacts" "$build/logs"
run_one() {
  local name=$1
  mkdir -p "$build/corpus/$name"
  local extra=()
  [ -n "${FUZZ_RUNS:-}" ] && extra+=("-runs=$FUZZ_RUNS")
  # New inputs go into the working corpus (the first directory); the
  # committed seeds are only read.
  "$build/fuzz/fuzz_$name" "$build/corpus/$name" "fuzz/corpus/$name" \
    -max_total_time="$seconds" -max_len="${max_len[$name]}" -timeout=10 \
    -rss_limit_mb=1024 -malloc_limit_mb=512 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$name-" "${extra[@]}" \
    >"$build/logs/$name.log" 2>&1
}

failed=0
passed_count=0
failed_count=0
pids=()
names=()
for name in $targets; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  run_one "$name" &
  pids+=($!)
  names+=("$name")
done
for i in "${!pids[@]}"; do
  name=${names[$i]}
  log=$build/logs/$name.log
  if wait "${pids[$i]}"; then
    status=ok
    passed_count=$((passed_count + 1))
  else
    status=FAILED
    failed=1
    failed_count=$((failed_count + 1))
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  secs=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  corpus=$(find "$build/corpus/$name" -type f | wc -l)
  printf '%-20s %-6s %12s runs %8s/s  corpus %s\n' "$name" "$status" "${runs:-?}" "${secs:-?}" \
    "$corpus"
  if [ "$status" = FAILED ]; then grep -E "ERROR|property broken|hung|SUMMARY" "$log" | head -5; fi
done
echo "fuzz: $passed_count passed, $failed_count failed"
exit $failed
