#!/usr/bin/env bash
# Makes docs/caller-screen.png, the README's picture of what a caller sees:
#
#   tools/make-screenshot.sh
#
# It builds the door, runs it on a fresh copy of the sample board with a
# scripted caller on the line (FOSSIL=0=stdio, the caller's end joined to
# the door's standard input and output by socat), records every byte the
# caller receives up to the first "More" prompt, and renders those bytes as
# a code page 437 ANSI screen, 80 columns wide, with ansilove. The caller
# presses Enter at the date prompt, answers "n" at the More prompt and Enter
# at "Press Enter". The repository is left as it was, but for the picture.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/release"
picture="$top/docs/caller-screen.png"

for tool in cmake ninja socat ansilove; do
  command -v "$tool" >/dev/null || { bash "$top/tools/install-deps.sh"; break; }
done
cmake --preset release -S "$top" >/dev/null
cmake --build "$build" --target tembrel >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/tembrel-screen.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/board"
cp -R "$top/examples/board/." "$work/board/"

# The caller: reads what the door sends (its standard input), keeps the
# bytes up to the first More prompt in screen.ans, and types its answers
# on its standard output.
cat >"$work/caller.sh" <<'CALLER'
export LC_ALL=C
exec 3>screen.ans
recording=1
last=""
# Reads the door's bytes until `$1` has arrived; false at the end of the line.
wait_for() {
  local c
  while IFS= read -r -N 1 c; do
    [ "$recording" = 1 ] && printf '%s' "$c" >&3
    last="${last}${c}"
    [ "${#last}" -gt 64 ] && last="${last: -64}"
    [[ "$last" == *"$1" ]] && { last=""; return 0; }
  done
  return 1
}
wait_for "or <CR> : " && printf '\r'
wait_for "More [Y/n] : " && { recording=0; printf 'n'; }
wait_for "Press Enter" && printf '\r'
# The rest, until the door hangs up.
while IFS= read -r -N 1 _; do :; done
CALLER

export TEMBREL="$build/tembrel"
cd "$work"
set +e
# socat reports the door's exit status 2 (the caller's "n") as an error of
# its own; its messages are shown only when the run went wrong.
FOSSIL=0=stdio timeout 60 socat \
  SYSTEM:'exec bash caller.sh' \
  SYSTEM:'cd board && exec "$TEMBREL" FILES.LST TEMBREL.LOG' 2>socat.log
status=$?
set -e
if [ ! -s screen.ans ] || ! grep -q 'More \[Y/n\]' screen.ans; then
  echo "make-screenshot: the caller saw no More prompt (socat ended with $status)" >&2
  cat socat.log >&2
  exit 1
fi
# ansilove moves to the next row on LF and passes over CR, where a terminal
# goes back to the line's first column (the door overwrites "Working..." so).
# A lone CR therefore becomes the cursor-left sequence that does the same.
LC_ALL=C sed -e 's/\r$//' -e 's/\r/\x1b[255D/g' screen.ans >screen-ansilove.ans
mkdir -p "$(dirname "$picture")"
ansilove -q -c 80 -o "$picture" screen-ansilove.ans
echo "wrote $picture ($(wc -c <screen.ans) bytes from the door)"
