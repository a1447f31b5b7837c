#!/usr/bin/env bash
# Builds the door and runs it on a fresh copy of the sample board, on this
# terminal: the local line, as the sysop sees a test call at the board's own
# keyboard. Only the door is built (the `door` preset: no test or benchmark
# library is needed). The repository is left as it was; the copy is removed
# afterwards.
#
#   tools/try-door.sh [--board NAME] [door flags...]
#
# NAME is a board under examples/: board (the default, a board of 1991) or
# board-2026 (a board of this century, for the door's /Y). The flags go to
# the door: tools/try-door.sh --board board-2026 /Y
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/door"

sample=board
if [ "${1:-}" = "--board" ]; then
  sample=${2:?"--board needs the name of a board under examples/"}
  shift 2
fi
if [ ! -f "$top/examples/$sample/board.txt" ]; then
  echo "try-door: no sample board examples/$sample" >&2
  exit 2
fi

if ! command -v cmake >/dev/null || ! command -v ninja >/dev/null; then
  bash "$top/tools/install-deps.sh"
fi
echo "Building the door in build/door (the first time takes a minute)..."
log=$(mktemp "${TMPDIR:-/tmp}/tembrel-build.XXXXXX")
if ! { cmake --preset door -S "$top" && cmake --build "$build" --target tembrel; } >"$log" 2>&1; then
  cat "$log"
  rm -f "$log"
  echo "The build failed; its output is above." >&2
  exit 1
fi
rm -f "$log"

board=$(mktemp -d "${TMPDIR:-/tmp}/tembrel-board.XXXXXX")
trap 'rm -rf "$board"' EXIT
cp -R "$top/examples/$sample/." "$board/"
cd "$board"

set +e
"$build/tembrel" FILES.LST TEMBREL.LOG "$@"
status=$?
set -e
# The door leaves the terminal in its last colour; ESC [ 0 m gives back the
# terminal's own colours and attributes before anything else is written.
printf '\033[0m'
printf '\n[tembrel ended with exit status %d; the board'"'"'s activity log:]\n' "$status"
cat TEMBREL.LOG 2>/dev/null | tr -d '\r' || true
