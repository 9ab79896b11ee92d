#!/usr/bin/env bash
# Builds the Debian packages from the build folder with cpack, checks what each carries and depends on, and
# runs lintian over them: any error fails, warnings are printed.
#   packages_test.sh BUILD_DIR
set -euo pipefail
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=qt_names.sh
. "$(dirname "$0")/qt_names.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/packages.XXXXXX")
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
deb() { ls "$work"/"$1"_*.deb 2>/dev/null || fail "no package $1"; }
field() { dpkg-deb -f "$(deb "$1")" "$2"; }
# The listing is read whole before it is searched: with pipefail, a grep -q that stops at the first match
# would fail the listing with SIGPIPE by chance.
has() {
  local files
  files=$(dpkg-deb -c "$(deb "$1")" | awk '{print $6}')
  grep -qx "./$2" <<<"$files" || fail "$1 lacks /$2"
}

# The libraries bring no Qt; the programs name what they load at run time.
for lib in libcomm1 libmirlak1; do
  if names_qt "$(field $lib Depends)"; then fail "$lib depends on Qt: $(field $lib Depends)"; fi
done
[[ "$(field libmirlak1 Depends)" == *"libcomm1 (= "* ]] || fail "libmirlak1 does not depend on libcomm1"
for d in "libmirlak1 (= " odbc-mariadb adduser; do
  [[ "$(field ostrel Depends)" == *"$d"* ]] || fail "ostrel does not depend on $d: $(field ostrel Depends)"
done
for d in libqt6sql6-mysql libqt6widgets6; do
  [[ "$(field kavrin Depends)" == *"$d"* ]] || fail "kavrin does not depend on $d: $(field kavrin Depends)"
done

arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
has libcomm1 "usr/lib/$arch/libcomm.so.1"
has libmirlak1 "usr/lib/$arch/libMirlak.so.1"
for f in usr/include/mirlak/CDvbComm.h usr/include/comm/CComPort.h "usr/lib/$arch/libMirlak.so" \
         "usr/lib/$arch/cmake/Mirlak/MirlakConfig.cmake" "usr/lib/$arch/pkgconfig/mirlak.pc"; do
  has libmirlak-dev "$f"
done
for f in usr/bin/Kavrin usr/share/kavrin/schema.sql usr/share/kavrin/sample.sql etc/kavrin/kavrin.conf \
         usr/share/applications/kavrin.desktop usr/share/icons/hicolor/scalable/apps/kavrin.svg; do
  has kavrin "$f"
done
has ostrel usr/bin/Ostrel

# The menu's command is in the package and starts the installed Kavrin.
dpkg-deb -x "$(deb kavrin)" "$work/kavrin"
exec_line=$(sed -n 's/^Exec=//p' "$work/kavrin/usr/share/applications/kavrin.desktop")
[ -x "$work/kavrin$exec_line" ] || fail "the desktop entry starts $exec_line, which the package lacks"
grep -q '^exec "/usr/bin/Kavrin"' "$work/kavrin$exec_line" || fail "$exec_line does not start /usr/bin/Kavrin"

echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "$work"/*.deb 2>&1 | tee "$work/lintian.log" ||
  fail "lintian found errors"
echo "PASS"
