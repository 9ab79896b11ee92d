#!/usr/bin/env bash
# Installs the libraries into a staging folder (DESTDIR) and builds a small program against the installed
# Mirlak, once through find_package and once through pkg-config; checks that neither build sees Qt and that
# every public header compiles on its own; then asks the simulated head-end for its information with both.
#   staged_install_test.sh BUILD_DIR CONSUMER_SOURCE HEADEND_SIM
set -euo pipefail
build=$1 consumer=$2 sim=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=qt_names.sh
. "$(dirname "$0")/qt_names.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/staged-install.XXXXXX")
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

stage=$work/stage
for component in libcomm libmirlak dev; do
  DESTDIR=$stage cmake --install "$build" --prefix /usr --component $component >/dev/null
done
libdir=$(dirname "$(find "$stage" -name libMirlak.so.1)")
[ -n "$libdir" ] || fail "libMirlak.so.1 was not installed"
for lib in libcomm.so.1 libMirlak.so.1; do
  soname=$(readelf -d "$libdir/$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ "$soname" = "$lib" ] || fail "$lib has the SONAME '$soname'"
  needed=$(readelf -d "$libdir/$lib" | grep NEEDED)
  if names_qt "$needed"; then fail "$lib needs Qt: $needed"; fi
done

# The consumer's Qt check: a link line or a binary naming Qt fails.
no_qt() {  # what, text
  if names_qt "$2"; then fail "$1 names Qt: $2"; fi
}

echo "== find_package(Mirlak)"
cmake -S "$consumer" -B "$work/by-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$stage/usr" >/dev/null
mirlak_dir=$(sed -n 's/^Mirlak_DIR:PATH=//p' "$work/by-cmake/CMakeCache.txt")
[[ "$mirlak_dir" == "$stage"/* ]] || fail "find_package found Mirlak in $mirlak_dir, not in the staging folder"
no_qt "the find_package build" "$(ninja -C "$work/by-cmake" -t commands getinfo)"
ninja -C "$work/by-cmake" >/dev/null

echo "== pkg-config mirlak"
export PKG_CONFIG_SYSROOT_DIR=$stage PKG_CONFIG_LIBDIR=$libdir/pkgconfig
flags=$(pkg-config --cflags --libs mirlak)
no_qt "pkg-config mirlak" "$flags"
[[ "$flags" == *-lcomm* ]] || fail "pkg-config mirlak does not bring comm: $flags"
# shellcheck disable=SC2086
c++ -std=c++20 -o "$work/getinfo-pc" "$consumer/getinfo.cpp" $flags

echo "== each public header on its own, without Qt"
cflags=$(pkg-config --cflags mirlak)
for header in "$stage"/usr/include/comm/*.h "$stage"/usr/include/mirlak/*.h; do
  # shellcheck disable=SC2086
  echo "#include <$(basename "$header")>" | c++ -std=c++20 -fsyntax-only $cflags -x c++ - ||
    fail "$(basename "$header") does not compile on its own"
done

for program in "$work/by-cmake/getinfo" "$work/getinfo-pc"; do
  no_qt "$program" "$(readelf -d "$program" | grep NEEDED)"
done

echo "== GetInfo from the simulated head-end"
mkdir "$work/run"
"$sim" --dir "$work/run" --port 1 --address 7 >"$work/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 1 100); do [ -e "$work/run/COM1" ] && break; sleep 0.1; done
[ -e "$work/run/COM1" ] || fail "the simulator did not start: $(cat "$work/sim.log")"
export LD_LIBRARY_PATH=$libdir
for program in "$work/by-cmake/getinfo" "$work/getinfo-pc"; do
  # Read whole before matching: with pipefail, a grep -q that stops early would fail ldd with SIGPIPE by chance.
  loads=$(ldd "$program")
  [[ "$loads" == *"libMirlak.so.1 => $libdir/"* ]] || fail "$program does not load the staged libMirlak: $loads"
  answer=$(cd "$work/run" && "$program" 0 7) || fail "$program: no answer"
  echo "$answer"
  [ "$answer" = 'device "headend-sim" at address 7' ] || fail "$program: unexpected answer"
done
echo "PASS"
