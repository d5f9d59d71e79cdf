#!/usr/bin/env bash
# Installs the Debian packages Menu Fiscal builds and tests with. Idempotent:
# quiet when everything is present. Runs apt-get as root, through sudo otherwise.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev openssl
  libsqlite3-dev sqlite3
  libpq-dev postgresql
  libsoci-dev libboost-dev
  unixodbc unixodbc-dev odbc-postgresql libsqliteodbc tdsodbc
  libcli11-dev nlohmann-json3-dev libpugixml-dev libfmt-dev
  clang-14 libclang-rt-14-dev
  qt6-base-dev xvfb fonts-dejavu-core
  nodejs
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then apt=(apt-get); else apt=(sudo apt-get); fi
echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${apt[@]}" update -qq
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
