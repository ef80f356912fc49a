#!/usr/bin/env bash
# The package tier: builds the Debian packages from a copy of the source tree
# (dpkg-buildpackage -us -uc -b, one optimised build), checks them with
# lintian, unpacks them into a scratch root (dpkg-deb -x) and runs the
# installed programs from there: --version and --help, the monitor on the
# installed example scenario, quenctl and a host built with pkg-config through
# the installed library, cmake --install --strip of the same build, the
# integrity self-check of the stripped program, the units through
# systemd-analyze verify, the desktop entries and completions, every man page
# through man -l; it also builds the source packages from the upstream tarball
# of the last commit and checks them with lintian. Nothing is installed on
# this machine.
#   scripts/package-test.sh [SCRATCH]   (default: a temporary folder, removed
#                                        when the tier passes)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
if [ -n "${1:-}" ]; then
  scratch=$1
  keep=1
else
  scratch=$(mktemp -d /tmp/quentor-package-XXXXXX)
  keep=0
fi
mkdir -p "$scratch"
jobs=${QUENTOR_JOBS:-$(nproc)}
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# Monitors started here end with the script, whatever happens.
started=()
trap 'for p in "${started[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
pass() { echo "ok: $*"; }

echo "== package: build (in $scratch)"
rm -rf "$scratch/src" "$scratch"/*.deb "$scratch"/*.ddeb "$scratch/root"
mkdir -p "$scratch/src"
# The tree as it is, committed or not, without build folders.
git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
  (cd "$source_dir" && xargs -0 tar -cf - --no-recursion) | tar -xf - -C "$scratch/src"
(cd "$scratch/src" && DEB_BUILD_OPTIONS="parallel=$jobs nocheck" \
  dpkg-buildpackage -us -uc -b >"$scratch/build.log" 2>&1) ||
  { tail -40 "$scratch/build.log"; echo "FAIL: dpkg-buildpackage (log: $scratch/build.log)"; exit 1; }
changes=$(ls "$scratch"/quentor_*.changes)
ls "$scratch"/*.deb
# The build ran with Debian's hardening flags (debian/rules): not one warning.
if grep -E '^[^ ]+:[0-9]+(:[0-9]+)?: warning:' "$scratch/build.log" >"$scratch/warnings.txt"; then
  cat "$scratch/warnings.txt"; fail "compiler warnings under the hardening flags"
else
  pass "no compiler warning under the hardening flags"
fi

echo "== package: lintian"
# Warnings accepted, each with its reason:
#   initial-upload-closes-no-bugs  the packages are not uploaded to Debian,
#                                  so there is no ITP bug to close
accepted=initial-upload-closes-no-bugs
if lintian --fail-on error,warning --suppress-tags "$accepted" "$changes" >"$scratch/lintian.txt" 2>&1; then
  pass "lintian: no errors, no warnings but $accepted"
else
  cat "$scratch/lintian.txt"
  fail "lintian"
fi
grep -E '^(E|W):' "$scratch/lintian.txt" || true

echo "== package: unpack"
root="$scratch/root"
for deb in "$scratch"/*.deb; do dpkg-deb -x "$deb" "$root"; done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir="$root/usr/lib/$multiarch"
bin="$root/usr/bin"
[ -e "$libdir/quentor/libwsock32.so" ] && [ ! -e "$libdir/libwsock32.so" ] &&
  [ -L "$libdir/libquenlink.so" ] && [ -e "$libdir/libquenlink.so.1" ] &&
  [ -e "$libdir/pkgconfig/quenlink.pc" ] && pass "library layout" || fail "library layout"
# The copy was built in $scratch/src: no file may name that folder.
if grep -rqs -- "$scratch/src" "$bin" "$libdir"; then fail "a path of the build machine in the programs"; else
  pass "no build path in the programs"; fi

echo "== package: the headless package and the desktop package"
headless_deb=$(ls "$scratch"/quentor_*.deb)
desktop_deb=$(ls "$scratch"/quentor-desktop_*.deb)
depends=$(dpkg-deb -f "$headless_deb" Depends)
if echo "$depends" | grep -qi 'qt'; then fail "quentor depends on Qt: $depends"; else
  pass "quentor's dependencies hold no Qt library"; fi
dpkg-deb -f "$headless_deb" Recommends | grep -qw quentor-desktop &&
  pass "quentor recommends quentor-desktop" || fail "quentor does not recommend quentor-desktop"
headless_root="$scratch/headless-root"
rm -rf "$headless_root"
dpkg-deb -x "$headless_deb" "$headless_root"
for deb in "$scratch"/libquenlink1_*.deb; do dpkg-deb -x "$deb" "$headless_root"; done
qt_users=""
for program in "$headless_root"/usr/bin/* "$headless_root"/usr/sbin/*; do
  LD_LIBRARY_PATH="$headless_root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)" ldd "$program" |
    grep -qi 'libQt' && qt_users="$qt_users $(basename "$program")"
done
[ -z "$qt_users" ] && pass "no program of the headless package links Qt" || fail "links Qt:$qt_users"
desktop_parts=$(find "$headless_root" -name '*.desktop' -o -name 'libquentor-qt.so')
[ -n "$desktop_parts" ] && fail "the headless package holds desktop parts: $desktop_parts" ||
  pass "the headless package holds no desktop part"
desktop_files=$(dpkg-deb -c "$desktop_deb")
for f in usr/lib/quentor/libquentor-qt.so usr/share/applications/quentor.desktop \
         usr/share/quentor/autostart/quentor.desktop usr/share/icons/hicolor/scalable/apps/quentor.svg; do
  grep -q " \./$f\$" <<<"$desktop_files" || fail "quentor-desktop lacks /$f"
done
pass "quentor-desktop holds the window module, the desktop entries and the icon"

echo "== package: configuration templates"
conffiles=$(dpkg-deb -I "$headless_deb" conffiles)
for f in /etc/default/quenexporter /etc/quentor/quenexporter.targets /etc/quentor/quengate.conf \
         /etc/logrotate.d/quentor; do
  echo "$conffiles" | grep -qx "$f" && pass "conffile $f" || fail "$f is not a conffile"
done

echo "== package: maintainer scripts on purge"
# The built scripts run against a scratch root ($DPKG_ROOT), with the
# commands that would change this machine (accounts, systemd) stood in for.
scripts_dir="$scratch/control"
rm -rf "$scripts_dir" && dpkg-deb -e "$headless_deb" "$scripts_dir"
purge_root="$scratch/purge-root"
stubs="$scratch/stubs"
rm -rf "$purge_root" "$stubs" && mkdir -p "$purge_root" "$stubs"
for c in getent addgroup adduser deb-systemd-helper deb-systemd-invoke systemctl systemd-sysusers \
         systemd-tmpfiles; do
  printf '#!/bin/sh\nexit 0\n' >"$stubs/$c"
  chmod +x "$stubs/$c"
done
# The service user exists only in the stand-in getent: the stand-in install
# records the owner, group and mode asked for ("-" where none is named, that
# is the installing root) in $INSTALL_RECORD, one line per folder or file,
# and makes it with the mode alone.
cat >"$stubs/install" <<'STUB'
#!/bin/sh
owner=- group=- mode=- args="" last=""
while [ $# -gt 0 ]; do
  case "$1" in
    -o) owner=$2; shift 2 ;;
    -g) group=$2; shift 2 ;;
    -m) mode=$2; args="$args -m $2"; shift 2 ;;
    --owner=*) owner=${1#--owner=}; shift ;;
    --group=*) group=${1#--group=}; shift ;;
    --mode=*) mode=${1#--mode=}; args="$args -m $mode"; shift ;;
    *) args="$args $1"; last=$1; shift ;;
  esac
done
echo "${last#"$DPKG_ROOT"} $owner:$group $mode" >>"$INSTALL_RECORD"
# shellcheck disable=SC2086
exec /usr/bin/install $args
STUB
chmod +x "$stubs/install"
install_record="$scratch/install-record.txt"
rm -f "$install_record"
run_script() { DPKG_ROOT="$purge_root" PATH="$stubs:$PATH" DPKG_MAINTSCRIPT_PACKAGE=quentor \
  INSTALL_RECORD="$install_record" DPKG_MAINTSCRIPT_NAME="$1" sh -e "$scripts_dir/$1" "${@:2}"; }
if run_script postinst configure && [ -d "$purge_root/var/lib/quentor/monitor" ]; then
  pass "postinst makes the service's profile folder"
else
  fail "postinst: no /var/lib/quentor/monitor"
fi
# The profile folder is the service user's alone (quentor.service's
# StateDirectory gives the same); the folder above it stays root's.
if grep -q -x "/var/lib/quentor/monitor quentor:quentor 0750" "$install_record" 2>/dev/null &&
   grep -q -x "/var/lib/quentor -:- 0755" "$install_record" &&
   [ "$(stat -c %a "$purge_root/var/lib/quentor/monitor")" = 750 ] &&
   [ "$(stat -c %a "$purge_root/var/lib/quentor")" = 755 ]; then
  pass "postinst: /var/lib/quentor/monitor quentor:quentor 0750 below a root-owned 0755 /var/lib/quentor"
else
  fail "postinst ownership: asked for $(tr '\n' ';' <"$install_record" 2>/dev/null)"
fi
# Configuring again (an upgrade) keeps a folder the administrator changed.
chmod 0700 "$purge_root/var/lib/quentor/monitor"
run_script postinst configure 1.50-1 && [ "$(stat -c %a "$purge_root/var/lib/quentor/monitor")" = 700 ] &&
  pass "postinst on upgrade leaves the existing profile folder as it is" ||
  fail "postinst on upgrade changed /var/lib/quentor/monitor"
# What the programs make there in use: the service's profile, queninst's
# service records, the history logs.
mkdir -p "$purge_root/var/lib/quentor/services" "$purge_root/var/log/quentor"
touch "$purge_root/var/lib/quentor/monitor/QUENTOR.INI" "$purge_root/var/lib/quentor/services/QUENTOR" \
  "$purge_root/var/log/quentor/history.log"
run_script postrm remove && [ -e "$purge_root/var/lib/quentor/monitor/QUENTOR.INI" ] &&
  pass "remove keeps the user's data" || fail "postrm remove"
if run_script postrm purge && [ ! -e "$purge_root/var/lib/quentor" ] && [ ! -e "$purge_root/var/log/quentor" ]; then
  pass "purge leaves nothing the package made"
else
  fail "purge leaves: $(cd "$purge_root" && find . -mindepth 1 | tr '\n' ' ')"
fi

echo "== package: source packages"
# The upstream tarball of the last commit (scripts/orig-tarball.sh) with this
# tree's debian/: the source package as the changelog gives it, and one with
# a distributor's revision above it, who maintains that copy. lintian checks
# both as it checks the binary packages.
rev="$scratch/revision"
rm -rf "$rev" && mkdir -p "$rev/own" "$rev/distributor"
tarball=$(scripts/orig-tarball.sh "$rev")
version=$(git show HEAD:CMakeLists.txt | sed -n 's/^project(quentor VERSION \([0-9.]*\).*/\1/p')
own_revision=$(dpkg-parsechangelog -l debian/changelog -S Version)
# Builds the source package in $rev/$1 and unpacks it again; $2 is its version.
source_package() {
  local dir="$rev/$1"
  (cd "$dir/quentor-$version" && dpkg-buildpackage -S -us -uc -d >"$dir/build.log" 2>&1) &&
    [ -e "$dir/quentor_$2.dsc" ] && grep -q "^Format: 3.0 (quilt)" "$dir/quentor_$2.dsc" &&
    (cd "$dir" && dpkg-source -x "quentor_$2.dsc" unpacked >/dev/null 2>&1) &&
    [ -e "$dir/unpacked/debian/control" ] && [ -e "$dir/unpacked/CMakeLists.txt" ] &&
    cmp -s "$dir/unpacked/debian/changelog" "$dir/quentor-$version/debian/changelog"
}
for side in own distributor; do
  ln "$tarball" "$rev/$side/"
  tar -xJf "$tarball" -C "$rev/$side"
  cp -a debian "$rev/$side/quentor-$version/"
done
if source_package own "$own_revision"; then
  pass "the $own_revision source package builds from the upstream tarball and unpacks"
else
  tail -20 "$rev/own/build.log"; fail "source package $own_revision"
fi
distributor_debian="$rev/distributor/quentor-$version/debian"
{ printf 'quentor (%s-2) unstable; urgency=medium\n\n  * A distributor'"'"'s revision.\n\n' "$version"
  printf ' -- A Distributor <distributor@example.org>  Fri, 01 Jan 2027 12:00:00 +0000\n\n'
  cat debian/changelog; } >"$distributor_debian/changelog"
sed -i 's/^Maintainer: .*/Maintainer: A Distributor <distributor@example.org>/' "$distributor_debian/control"
if source_package distributor "$version-2"; then
  pass "a $version-2 source package builds from the upstream tarball and unpacks"
else
  tail -20 "$rev/distributor/build.log"; fail "source package $version-2"
fi
if lintian --fail-on error,warning "$rev/own/quentor_$own_revision.dsc" "$rev/distributor/quentor_$version-2.dsc" \
     >"$rev/lintian.txt" 2>&1; then
  pass "lintian on the source packages $own_revision and $version-2: no errors, no warnings"
else
  cat "$rev/lintian.txt"; fail "lintian on the source packages"
fi
grep -E '^(E|W):' "$rev/lintian.txt" || true

echo "== package: programs"
export LD_LIBRARY_PATH="$libdir"
export QUENTOR_NAMESPACE="package-test-$$"
version=$(sed -n 's/^project(quentor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
sbin="$root/usr/sbin"
programs=$(cd "$bin" && ls; [ -d "$sbin" ] && cd "$sbin" && ls)
program_path() { if [ -e "$bin/$1" ]; then echo "$bin/$1"; else echo "$sbin/$1"; fi; }
for p in $programs; do
  out=$("$(program_path "$p")" --version) && [ "$out" = "$p (QUENTOR) $version" ] &&
    pass "$p --version" || fail "$p --version: $out"
  "$(program_path "$p")" --help | grep -q "^usage: $p " && pass "$p --help" || fail "$p --help"
done

work="$scratch/run"
mkdir -p "$work"
expected='CPU=45.5 PWR=38.0 SYS=30.0 Fan1=4500 Fan2=3013 Fan3=0 VID=2.80 VTT=1.50 3.3V=3.30 +5V=5.01 -5V=-4.99 +12V=12.00 -12V=-12.02'
# Waits until file $1 has a line, at most $2 tenths of a second.
wait_line() { for _ in $(seq "$2"); do [ -s "$1" ] && grep -q . "$1" && return 0; sleep 0.1; done; return 1; }

printf '[QUENTOR]\nVersion=1.50\nMonitorTimer=3600\nNetwork=1\n' >"$work/QUENTOR.INI"
# Port 0: the kernel picks a free port, and the monitor names it.
"$bin/quentor" --headless --board sim --profile "$work/QUENTOR.INI" --udp-port 0 \
  >"$work/quentor.out" 2>"$work/quentor.err" &
monitor=$!
started+=("$monitor")
port=
for _ in $(seq 300); do
  port=$(sed -n 's/^quentor: the status server listens on UDP port \([0-9]*\)$/\1/p' "$work/quentor.err")
  [ -n "$port" ] && break
  sleep 0.1
done
if wait_line "$work/quentor.out" 300 && [ "$(head -1 "$work/quentor.out")" = "$expected" ]; then
  pass "quentor --headless --board sim on /usr/share/quentor/example.ini"
else
  fail "quentor readings: $(cat "$work/quentor.out" "$work/quentor.err")"
fi
reply=$("$bin/quenctl" --timeout 3000 "127.0.0.1:$port" get || true)
if echo "$reply" | grep -q '^CPU   45.5 C$'; then pass "quenctl through the installed libquenlink.so.1"; else
  fail "quenctl: $reply"; fi
LD_DEBUG=files "$bin/quenctl" --timeout 3000 "127.0.0.1:$port" test 2>"$work/ld.txt" >/dev/null || true
grep -q "$libdir/quentor/libwsock32.so" "$work/ld.txt" && pass "libwsock32.so from the private folder" ||
  fail "libwsock32.so not loaded from $libdir/quentor"
# A host program built against the -dev package alone (its headers and
# pkg-config file), run against the monitor.
cat >"$work/host.cpp" <<'HOST'
#include <cstdio>
#include "plugin/quenlink.h"
int main(int argc, char** argv) {
  QUENLINK link;
  LMDATA data{};
  const int ok = argc == 2 && link.Create(argv[1]) == 1 && link.Get(data, 3000) == 1;
  link.Destroy();
  if (ok) std::printf("CPU %.8s\n", data.CPU);
  return ok ? 0 : 1;
}
HOST
pc_flags=$(PKG_CONFIG_SYSROOT_DIR="$root" PKG_CONFIG_LIBDIR="$libdir/pkgconfig" \
  pkg-config --cflags --libs quenlink)
# shellcheck disable=SC2086
if c++ -std=c++17 -o "$work/host" "$work/host.cpp" $pc_flags &&
   [ "$("$work/host" "127.0.0.1:$port")" = "CPU 45.5" ]; then
  pass "a host built with pkg-config quenlink reads the monitor"
else
  fail "host built with pkg-config quenlink ($pc_flags)"
fi
kill -TERM "$monitor"
wait "$monitor" && pass "quentor ends with status 0 on SIGTERM" || fail "quentor exit status"

cp "$bin/quentor" "$work/quentor-changed"
size=$(stat -c %s "$work/quentor-changed")
printf '\x00' | dd of="$work/quentor-changed" bs=1 seek=$((size / 2)) conv=notrunc status=none
# Where that byte was 0 already, a 1 changes it.
if cmp -s "$bin/quentor" "$work/quentor-changed"; then
  printf '\x01' | dd of="$work/quentor-changed" bs=1 seek=$((size / 2)) conv=notrunc status=none
fi
cmp -s "$bin/quentor" "$work/quentor-changed" && fail "the copy of quentor is not changed"
# A copy the check let through would run: it is ended with the tier.
(timeout 20 "$work/quentor-changed" --headless --board "sim:$root/usr/share/quentor/example.ini" \
  --profile "$work/QUENTOR.INI" >/dev/null 2>"$work/changed.err") && status=0 || status=$?
[ "$status" = 1 ] && grep -q integrity "$work/changed.err" &&
  pass "one changed byte: the stripped program refuses to start" || fail "changed program: status $status"

# cmake --install --strip from the same build: the stamp is written after
# the strip there too.
cmake_root="$scratch/cmake-root"
rm -rf "$cmake_root"
DESTDIR="$cmake_root" cmake --install "$scratch/src/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)" \
  --strip >/dev/null
status=0
(cd "$work"; "$cmake_root/usr/bin/quentor" --headless --board sim \
  --profile "$work/QUENTOR.INI" --udp-port 0 >"$work/cmake.out" 2>"$work/cmake.err" &
  pid=$!; trap 'kill "$pid" 2>/dev/null || true' EXIT
  wait_line "$work/cmake.out" 300; kill -TERM "$pid"; wait "$pid") || status=$?
[ "$status" = 0 ] && [ "$(head -1 "$work/cmake.out")" = "$expected" ] &&
  pass "cmake --install --strip: the stripped program starts" ||
  fail "cmake --install --strip: status $status, $(cat "$work/cmake.out" "$work/cmake.err")"

echo "== package: systemd units"
# A root with the unpacked packages and this machine's own units (the targets
# the units name); the documentation links are checked with man -l below.
verify_root="$scratch/verify-root"
rm -rf "$verify_root"
cp -a "$root" "$verify_root"
cp -an /lib/systemd/system/. "$verify_root/lib/systemd/system/"
# Commands of this system that the units call (cp, ...) are there too.
for command in $(sed -n 's/^Exec[A-Za-z]*=[-@+!:]*\([^ ]*\).*/\1/p' "$root"/lib/systemd/system/*.service); do
  if [ ! -e "$verify_root$command" ] && [ -e "$command" ]; then
    mkdir -p "$verify_root$(dirname "$command")"
    cp "$command" "$verify_root$command"
  fi
done
for unit in "$root"/lib/systemd/system/*.service; do
  if systemd-analyze verify --man=no --root="$verify_root" "$verify_root/lib/systemd/system/$(basename "$unit")" \
       >"$work/verify.txt" 2>&1 &&
     ! grep -q . "$work/verify.txt"; then
    pass "systemd-analyze verify $(basename "$unit")"
  else
    cat "$work/verify.txt"; fail "systemd-analyze verify $(basename "$unit")"
  fi
done

echo "== package: desktop entries, completion"
for entry in "$root"/usr/share/applications/*.desktop "$root"/usr/share/quentor/autostart/*.desktop; do
  desktop-file-validate "$entry" && pass "desktop-file-validate $(basename "$entry")" ||
    fail "desktop-file-validate $entry"
done
for p in $programs; do
  completion="$root/usr/share/bash-completion/completions/$p"
  [ -f "$completion" ] && bash -n "$completion" && grep -q "complete -F .* $p\$" "$completion" &&
    pass "bash completion of $p" || fail "bash completion of $p"
done

echo "== package: documentation"
# The README and every page of docs/, side by side.
docs=0
for doc in README.md $(cd "$source_dir/docs" && ls -- *.md); do
  # dh_compress compresses the larger ones.
  if [ -s "$root/usr/share/doc/quentor/$doc" ] || [ -s "$root/usr/share/doc/quentor/$doc.gz" ]; then
    docs=$((docs + 1))
  else
    fail "/usr/share/doc/quentor/$doc missing"
  fi
done
pass "/usr/share/doc/quentor: $docs documents, the README and every docs/*.md"
for page in man5/quentor-wiring.5 man5/quentor-log.5 man5/quentor.ini.5 man1/quensim.1; do
  [ -e "$root/usr/share/man/$page" ] || [ -e "$root/usr/share/man/$page.gz" ] || fail "no man page $page"
done
marks=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root"/usr/share/man/man5/quentor.ini.5* 2>/dev/null |
  grep -A1 'TempMaxChar')
echo "$marks" | grep -q "(‘<’ and ‘>’)" && pass "quentor.ini(5): the TempMaxChar marks" ||
  fail "quentor.ini(5) TempMaxChar renders as: $marks"

echo "== package: man pages"
# Every page of this system that a page refers to is installed.
for page in "$root"/usr/share/man/man*/*; do
  for ref in $(zcat -f "$page" | grep -o 'Xr quen[^ ]* [0-9]' | sed 's/^Xr \(.*\) \(.\)$/\1.\2/'); do
    section=${ref##*.}
    ls "$root/usr/share/man/man$section/$ref"* >/dev/null 2>&1 ||
      fail "$(basename "$page") refers to ${ref%.*}($section), which is not installed"
  done
done
for page in "$root"/usr/share/man/man*/*; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] && pass "man -l $(basename "$page")" || fail "man -l $(basename "$page"): $warnings"
done

if ((failures)); then echo "== package tier: $failures failed (files in $scratch)"; exit 1; fi
((keep)) || rm -rf "$scratch"
echo "== package tier passed"
