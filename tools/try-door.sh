#!/usr/bin/env bash
# Builds the door and runs it on a fresh copy of the sample board, on this
# terminal: the local line, as the sysop sees a test call at the board's own
# keyboard. The repository is left as it was; the copy is removed afterwards.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/release"

if ! command -v cmake >/dev/null || ! command -v ninja >/dev/null; then
  bash "$top/tools/install-deps.sh"
fi
cmake --preset release -S "$top" >/dev/null
cmake --build "$build" --target tembrel >/dev/null

board=$(mktemp -d "${TMPDIR:-/tmp}/tembrel-board.XXXXXX")
trap 'rm -rf "$board"' EXIT
cp -R "$top/examples/board/." "$board/"
cd "$board"

set +e
"$build/tembrel" FILES.LST TEMBREL.LOG "$@"
status=$?
set -e
printf '\n[tembrel ended with exit status %d; the board'"'"'s activity log:]\n' "$status"
cat TEMBREL.LOG 2>/dev/null | tr -d '\r' || true
