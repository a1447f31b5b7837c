#!/usr/bin/env bash
# Builds the Debian package and the tarball as the README says, and tries the
# package as a sysop would: lintian's verdict, an install into a scratch root
# of its own (a dpkg database there, nothing of this machine's touched), the
# files dpkg lists against those the install rules list, the installed door,
# make-list and man pages, and a purge that leaves nothing behind.
#
#   tools/check-package.sh [BUILD_DIRECTORY]   (default build/package)
#
# Where dpkg is missing (not a Debian machine) it says so and ends with 0.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build/package}

for tool in dpkg dpkg-deb dpkg-shlibdeps lintian man; do
  if ! command -v "$tool" >/dev/null; then
    echo "check-package: $tool is missing; the package is not checked on this machine"
    exit 0
  fi
done

fail() {
  echo "check-package: $*" >&2
  exit 1
}

scratch=$(mktemp -d)
root="$scratch/root"
installed=no
# The package leaves the scratch root again whatever happens below, and the
# scratch directory goes with it.
cleanup() {
  if [ "$installed" = yes ]; then
    dpkg --root="$root" --force-not-root --purge tembrel >/dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

echo "== build and cpack in $build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEMBREL_TESTS=OFF \
  ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER="$CMAKE_CXX_COMPILER_LAUNCHER"} >/dev/null
cmake --build "$build" >/dev/null
rm -f "$build"/tembrel_*.deb "$build"/tembrel-*.tar.gz
(cd "$build" && cpack >/dev/null 2>&1) || (cd "$build" && cpack)
deb=$(ls "$build"/tembrel_*.deb)
tarball=$(ls "$build"/tembrel-*.tar.gz)
echo "$deb"
echo "$tarball"

echo "== lintian"
# Errors fail the check; warnings are shown and judged by a person.
lintian --fail-on error --suppress-tags duplicate-files "$deb"

# What the install rules install, relative to the prefix: the reference for
# both packages.
DESTDIR="$scratch/stage" cmake --install "$build" --prefix /usr >/dev/null
sed "s|^$scratch/stage||" "$build/install_manifest.txt" | sort >"$scratch/rules"
[ -s "$scratch/rules" ] || fail "the install rules installed nothing"

echo "== the tarball holds what the install rules list"
tar -tzf "$tarball" | grep -v '/$' | sed 's|^[^/]*/|/usr/|' | sort >"$scratch/tarball"
diff -u "$scratch/rules" "$scratch/tarball" || fail "the tarball differs from the install rules"

echo "== install into $root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
# The scratch database knows none of this machine's packages, so the
# dependencies (the C library) cannot be met there; they are checked below
# by running the binaries. A path-exclude of the machine's dpkg settings
# (some images drop manual pages) must not thin the package out.
installed=yes
dpkg --root="$root" --force-not-root --force-depends --path-include='*' -i "$deb" \
  >"$scratch/dpkg.out" 2>&1 || { cat "$scratch/dpkg.out" >&2; fail "dpkg -i failed"; }
dpkg --root="$root" -s tembrel | grep -q '^Status: install ok installed' ||
  fail "dpkg does not list tembrel as installed"

echo "== dpkg -L lists what the install rules list"
dpkg --root="$root" -L tembrel | while read -r path; do
  [ -d "$root$path" ] || echo "$path"
done | sort >"$scratch/listed"
diff -u "$scratch/rules" "$scratch/listed" || fail "dpkg -L differs from the install rules"

echo "== the installed programs run"
"$root/usr/bin/tembrel" --help >"$scratch/usage" || fail "tembrel --help failed"
grep -q '^  Tembrel <FileList> <LogFile>' "$scratch/usage" || fail "tembrel --help gave no usage text"
board="$scratch/board"
cp -R "$root/usr/share/doc/tembrel/examples/board-2026" "$board"
status=0
(cd "$board" && printf '\r\r' | "$root/usr/bin/tembrel" FILES.LST TEMBREL.LOG /Y /E \
  >"$scratch/screen" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "the installed door ended with $status on the sample board"
grep -q 'Total files found' "$scratch/screen" || fail "the installed door listed no files"
grep -q 'Normal ending' "$board/TEMBREL.LOG" || fail "the installed door logged no normal end"

mkdir -p "$scratch/area"
printf 'HELLO.ZIP  A file of the check\r\n' >"$scratch/area/FILES.BBS"
printf 'hello' >"$scratch/area/HELLO.ZIP"
printf 'Uploads | area\n' >"$scratch/AREAS"
"$root/usr/bin/make-list" "$scratch/AREAS" "$scratch/FILES.LST" ||
  fail "the installed make-list failed"
grep -q 'HELLO.ZIP' "$scratch/FILES.LST" || fail "make-list left HELLO.ZIP out"

echo "== man finds the pages"
for page in tembrel make-list make-board; do
  [ "$(man -M "$root/usr/share/man" -w "$page")" = "$root/usr/share/man/man1/$page.1.gz" ] ||
    fail "man does not find $page"
  MANPAGER=cat MANWIDTH=80 man -M "$root/usr/share/man" "$page" >"$scratch/page" 2>/dev/null
  grep -q "^NAME" "$scratch/page" || fail "man does not show $page"
done

echo "== systemd-analyze accepts the installed units, their man page found"
if command -v systemd-analyze >/dev/null; then
  units="$root/usr/share/doc/tembrel/examples/systemd"
  MANPATH="$root/usr/share/man" systemd-analyze verify "$units/tembrel.socket" \
    "$units/tembrel@.service" || fail "systemd-analyze refuses the installed units"
else
  echo "check-package: systemd-analyze is missing; the units are not verified"
fi

echo "== purge leaves nothing behind"
dpkg --root="$root" --force-not-root --purge tembrel >/dev/null
installed=no
left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/lib' \
  -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*')
[ -z "$left" ] || fail "left behind after the purge: $left"
if dpkg --root="$root" -s tembrel >/dev/null 2>&1; then
  fail "dpkg still knows tembrel after the purge"
fi
ls "$root/var/lib/dpkg/info" | grep -q '^tembrel' && fail "dpkg kept tembrel's control files"

echo "check-package: the package builds, installs, runs and goes again"
