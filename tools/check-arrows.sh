#!/usr/bin/env bash
# Fails when a file includes a header its layer may not see, so that the
# layers' arrows hold: lister -> door -> door/platform; the real machine
# (door/platform/posix) only from main.cpp, the tools, the tests, the
# benchmarks and the fuzz targets; the simulated machine (tests/sim) only
# from the tests, the benchmarks and the fuzz targets, and itself on the
# machine interfaces alone. Every target has the repository root on its
# include path, so this check is what keeps the arrows, not the compiler.
set -euo pipefail
cd "$(dirname "$0")/.."

failures=0

# check FILES_REGEX ALLOWED_REGEX [EXCEPT_REGEX]: every project include
# ("dir/file.h") of each tracked file that matches FILES_REGEX (and not
# EXCEPT_REGEX) must match ALLOWED_REGEX.
check() {
  local files=$1 allowed=$2 except=${3:-^$} file header
  while IFS= read -r file; do
    while IFS= read -r header; do
      if ! [[ $header =~ $allowed ]]; then
        echo "$file includes \"$header\", against the layers' arrows" >&2
        failures=$((failures + 1))
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
  done < <(git ls-files '*.cpp' '*.h' | grep -E "$files" | grep -Ev "$except" || true)
}

platform='door/platform/[^/]+\.h'
check '^door/platform/[^/]+$' "^$platform\$"
check '^door/platform/posix/' '^door/platform/'
check '^door/[^/]+$' "^(door/[^/]+\.h|$platform)\$"
check '^lister/' "^(lister/[^/]+\.h|door/[^/]+\.h|$platform)\$"
check '^tests/sim/[^/]+$' "^($platform|tests/sim/[^/]+\.h)\$" '_test\.cpp$'
check '^(main\.cpp|tools/)' '^(lister|door|tools)/'

if [ "$failures" -gt 0 ]; then
  echo "$failures includes against the arrows (see tools/check-arrows.sh)" >&2
  exit 1
fi
echo "The layers' arrows hold."
