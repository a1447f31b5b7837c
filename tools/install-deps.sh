#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages the build, the tests and the
# tools need, when any of them is missing.
set -euo pipefail
# ansilove is for tools/make-screenshot.sh alone; no test needs it. libfaketime
# runs the built door's clock fast where a test must show a wait of minutes.
# telnet is the real client of the test that reads the UTF-8 line on a terminal.
# strace is for the benchmark that counts the door's system calls (bench/);
# clang-format and clang-tidy are CI's checks of the code's form.
# dpkg-dev (dpkg-shlibdeps), lintian and man-db are for the Debian package and
# its check (tools/check-package.sh); systemd gives systemd-analyze and
# systemd-socket-activate, which check and run the example socket unit
# without systemd running the machine.
packages=(cmake ninja-build g++ clang clang-format clang-tidy libclang-rt-14-dev
          libgtest-dev libgmock-dev libbenchmark-dev socat tmux ansilove valgrind strace
          faketime libfaketime telnet dpkg-dev lintian man-db systemd)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
