#!/usr/bin/env bash
# Runs the built door under valgrind memcheck on a fresh copy of the sample
# board, the way a board runs it: FOSSIL=0=fd:3, a scripted caller at the
# other end of a socketpair. Two calls: one that answers every prompt to
# the normal end, and one that hangs up at the second "More" prompt. Fails
# on any memcheck error, on memory still unfreed at the end that nothing
# points to, and on a door that does not end as the tables say (0, then 8:
# the page has gone out whole by its prompt, so the hang-up is seen while
# the pager waits for the caller's key).
#
#   tools/valgrind-check.sh [BUILD_DIR]     (default build/debug, built when missing)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/debug}

command -v valgrind >/dev/null || bash "$top/tools/install-deps.sh"
if [ ! -x "$build/tembrel" ]; then
  cmake --preset debug -S "$top" -B "$build" >/dev/null
  cmake --build "$build" --target tembrel >/dev/null
fi
# The door runs in the board's copy, so its path must not be relative.
build=$(cd "$build" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/tembrel-valgrind.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$build/tembrel" "$top/examples/board" "$work" <<'PYTHON'
import os, shutil, socket, subprocess, sys

door, sample, work = sys.argv[1:4]
DATE = b"Enter Date to change [dd-mm-yy] or <CR> : "
MORE = b"More [Y/n] : "
ENTER = b"Press Enter"

def call(name, hang_up_after_pages):
    board = os.path.join(work, name)
    shutil.copytree(sample, board)
    ours, theirs = socket.socketpair()
    if ours.fileno() == 3:
        moved = ours.dup()
        ours.close()
        ours = moved
    # The line is descriptor 3 in the door, as the board hands it down.
    os.dup2(theirs.fileno(), 3, inheritable=True)
    theirs.close()
    log = os.path.join(work, name + ".valgrind")
    command = ["valgrind", "--tool=memcheck", "--error-exitcode=99", "--leak-check=full",
               "--show-leak-kinds=definite,indirect", "--errors-for-leak-kinds=definite,indirect",
               "--log-file=" + log, door, "FILES.LST", "TEMBREL.LOG"]
    process = subprocess.Popen(command, cwd=board, env=dict(os.environ, FOSSIL="0=fd:3"),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, pass_fds=(3,))
    os.close(3)
    ours.settimeout(120)
    seen, pages = b"", 0
    try:
        while True:
            chunk = ours.recv(4096)
            if not chunk:
                break
            seen += chunk
            if DATE in seen:
                seen = seen.split(DATE, 1)[1]
                ours.sendall(b"\r")
            while MORE in seen:
                seen = seen.split(MORE, 1)[1]
                pages += 1
                if pages > hang_up_after_pages:
                    ours.close()
                    raise EOFError
                ours.sendall(b"y")
            if ENTER in seen:
                seen = seen.split(ENTER, 1)[1]
                ours.sendall(b"\r")
    except (EOFError, OSError):
        pass
    status = process.wait(timeout=300)
    report = open(log).read() if os.path.exists(log) else "valgrind wrote no report"
    summary = [l for l in report.splitlines() if "ERROR SUMMARY" in l or "definitely lost" in l
               or "indirectly lost" in l]
    print("%-10s exit %d, %d pages; %s" % (name, status, pages, "; ".join(
        s.split("== ", 1)[-1] for s in summary)))
    return status, report

passed = failed = 0
for name, pages, expected in (("normal", 1000, 0), ("hang-up", 1, 8)):
    status, report = call(name, pages)
    if status == expected:
        passed += 1
        continue
    failed += 1
    print("  expected exit %d" % expected)
    if status == 99:
        print(report)
print("valgrind: %d passed, %d failed" % (passed, failed))
sys.exit(1 if failed else 0)
PYTHON
