#!/usr/bin/env bash
# Fails when a file includes a header its layer may not see, so that the
# layers' arrows hold. Every target has the repository root on its include
# path, so this check is what keeps the arrows, not the compiler.
#
# The product:
#   lister -> door -> door/runtime (the text runtime: statements, file
#   devices, binary files, the program's end) -> door/platform (the
#   machine's interfaces);
#   the real machine (door/platform/posix) sees only the interfaces and
#   itself; main.cpp and the tools see the product and the tools.
# What stands beside it:
#   tests/sim, the simulated machine: the interfaces and itself (its own
#     tests aside);
#   tests/support, the tests' helpers: the product, both machines, the
#     tools and itself; never a suite's own headers, a benchmark or a fuzz
#     target;
#   the tests: anything but the benchmarks and the fuzz targets;
#   bench (the measures and bench/support): the product, both machines,
#     the tools, tests/support and bench/support;
#   fuzz (the targets and their seeds): the product, the simulated
#     machine, the tools, tests/support and its own headers; of the real
#     machine only the readers of outside text that make no system call
#     (the FOSSIL variable's and the telnet stream's), as a fuzz target
#     runs in-process and may never reach the machine.
#
# An include is read in every form: "dir/file.h", <dir/file.h> (a project
# header when dir is one of the repository's source directories), with any
# blanks around the '#'. An include whose header is not written out (a
# macro) cannot be checked and fails.
set -euo pipefail
cd "$(dirname "$0")/.."

failures=0

# The top directories that hold sources: an <dir/...> include of one of
# them is a project header, any other angle include a system one.
project_dirs=$(git ls-files '*.cpp' '*.h' | grep / | cut -d/ -f1 | sort -u | paste -sd'|' -)

# The project headers `file` includes, one a line; an include that names no
# header is printed as "?" followed by its line.
includes() {
  sed -En \
    -e '/^[[:space:]]*#[[:space:]]*include(_next)?[[:space:]]*"/{s/^[^"]*"([^"]*)".*/\1/p;d}' \
    -e '/^[[:space:]]*#[[:space:]]*include(_next)?[[:space:]]*</{s/^[^<]*<([^>]*)>.*/\1/p;d}' \
    -e 's/^[[:space:]]*#[[:space:]]*include(_next)?([^_a-z].*)?$/?&/p' "$1" |
    grep -E "^(\?|($project_dirs)/)" || true
}

# check FILES_REGEX ALLOWED_REGEX [EXCEPT_REGEX]: every project include of
# each tracked file that matches FILES_REGEX (and not EXCEPT_REGEX) must
# match ALLOWED_REGEX.
check() {
  local files=$1 allowed=$2 except=${3:-^$} file header
  while IFS= read -r file; do
    while IFS= read -r header; do
      if [[ $header == \?* ]]; then
        echo "$file: an include this check cannot read: ${header#\?}" >&2
        failures=$((failures + 1))
      elif ! [[ $header =~ $allowed ]]; then
        echo "$file includes \"$header\", against the layers' arrows" >&2
        failures=$((failures + 1))
      fi
    done < <(includes "$file")
  done < <(git ls-files '*.cpp' '*.h' | grep -E "$files" | grep -Ev "$except" || true)
}

platform='door/platform/[^/]+\.h'
runtime='door/runtime/[^/]+\.h'
library="(door/[^/]+\.h|$runtime|$platform|lister/[^/]+\.h)\$"
machines='(door/platform/posix|tests/sim)/'
pure_readers='door/platform/posix/lines/(fossil_config|telnet_filter)\.h$'
check '^door/platform/[^/]+$' "^$platform\$"
check '^door/platform/posix/' '^door/platform/'
check '^door/runtime/' "^($runtime|$platform)\$"
check '^door/[^/]+$' "^(door/[^/]+\.h|$runtime|$platform)\$"
check '^lister/' "^(lister/[^/]+\.h|door/[^/]+\.h|$runtime|$platform)\$"
check '^tests/sim/[^/]+$' "^($platform|tests/sim/[^/]+\.h)\$" '_test\.cpp$'
check '^(main\.cpp|tools/)' '^(lister|door|tools)/'
check '^tests/support/' "^($library|$machines|tools/|tests/support/)"
check '^tests/' '^(lister|door|tools|tests)/'
check '^bench/' "^($library|$machines|tools/|tests/support/|bench/support/)"
check '^fuzz/' "^($library|$pure_readers|tests/sim/|tools/|tests/support/|fuzz/)"

if [ "$failures" -gt 0 ]; then
  echo "$failures includes against the arrows (see tools/check-arrows.sh)" >&2
  exit 1
fi
echo "The layers' arrows hold."
