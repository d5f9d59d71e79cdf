#!/usr/bin/env bash
# The program as an integrator installs it: `cmake --install` into a
# temporary root, and the Debian package CPack builds, unpacked into another
# root. From each root (nothing of the build tree on the way) the host must
# give its version and make the demo station, its signed registers file and
# the file's verification, and find that station in order (check).
#
#   install_test.sh BUILD_DIR WORK_DIR
set -euo pipefail
build="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs the installed host of root $1 on a fresh demo station; the
# environment keeps nothing that points into the build tree.
check_root() {
  local root="$1" bin="$1/usr/bin/menufiscal" station="$1/../station-$(basename "$1")"
  [ -x "$bin" ] || fail "$bin not installed"
  for lib in libPkg_kal00700.so libsign_bema.so; do
    [ -f "$root/usr/lib/menufiscal/$lib" ] || fail "$lib not in $root/usr/lib/menufiscal"
    if [ -e "$root/usr/bin/$lib" ]; then fail "$lib installed beside the executable"; fi
  done
  local version
  version="$(cd / && env -i PATH=/usr/bin:/bin "$bin" --version)"
  [[ "$version" == "menufiscal "* ]] || fail "--version printed: $version"
  (cd / && env -i PATH=/usr/bin:/bin HOME="$work" MENUFISCAL_NOW="2025-02-10 10:00:00" \
     "$bin" demo "$station" --month 01/2025 --days 3 --sales 100 >/dev/null) || fail "demo from $root"
  local file
  file="$(cd / && env -i PATH=/usr/bin:/bin MENUFISCAL_NOW="2025-02-10 10:00:00" \
            "$bin" --station "$station" paf-ecf 01/01/2025 03/01/2025 2>/dev/null)" || fail "paf-ecf from $root"
  [ -f "$file" ] || fail "paf-ecf printed \"$file\", which is no file"
  case "$file" in "$station"/Dados/MenuFiscal/*) ;; *) fail "registers file outside the station: $file" ;; esac
  (cd / && env -i PATH=/usr/bin:/bin "$bin" --station "$station" ead verify "$file" >/dev/null) ||
    fail "the registers file made from $root does not verify"
  # The generator program beside the host, run by Vendas do Período.
  [ -x "$root/usr/bin/TvlTab" ] || fail "TvlTab not installed beside the host"
  local sintegra
  sintegra="$(cd / && env -i PATH=/usr/bin:/bin MENUFISCAL_NOW="2025-02-10 10:00:00" \
            "$bin" --station "$station" vendas-periodo sintegra 01/01/2025 03/01/2025 2>/dev/null)" ||
    fail "vendas-periodo from $root"
  (cd / && env -i PATH=/usr/bin:/bin "$bin" --station "$station" ead verify "$sintegra" >/dev/null) ||
    fail "the Sintegra file made from $root does not verify"
  local report
  report="$(cd / && env -i PATH=/usr/bin:/bin "$bin" --station "$station" check)" ||
    fail "check on the demo station of $root: $report"
  echo "ok: $root ($version)"
}

# 1. cmake --install into a temporary root.
DESTDIR="$work/installed" cmake --install "$build" --prefix /usr >/dev/null
check_root "$work/installed"

# 2. The Debian package: its dependencies declared, its files unpacked.
(cd "$build" && cpack -G DEB -B "$work/cpack" >/dev/null)
deb="$(ls "$work"/cpack/menufiscal_*.deb)"
[ -f "$deb" ] || fail "no .deb made"
[ "$(dpkg-deb -f "$deb" Package)" = menufiscal ] || fail "package name"
depends="$(dpkg-deb -f "$deb" Depends)"
for dep in libsoci-core4.0 libsoci-sqlite3-4.0 libsoci-postgresql4.0 libsoci-odbc4.0 libpq5 libssl3 \
           libqt6widgets6 qt6-qpa-plugins; do
  [[ ", $depends," == *", $dep"[\ ,]* ]] || fail "Depends lacks $dep: $depends"
done
dpkg-deb -x "$deb" "$work/deb"
check_root "$work/deb"
rm -rf "$work"
