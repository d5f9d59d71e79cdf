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
  qt6-base-dev xvfb xdotool fonts-dejavu-core
  nodejs
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then apt=(apt-get); else apt=(sudo apt-get); fi
  echo "install-deps: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${apt[@]}" update -qq
  "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm packages, pinned by their lock files: the T-SQL parser that checks the
# SQL Server texts of the statement catalogue.
npm_dirs=(tests/srv/tsql)
cd "$(dirname "$0")/.."
for d in "${npm_dirs[@]}"; do
  [ -d "$d/node_modules" ] && continue
  echo "install-deps: npm ci in $d" >&2
  (cd "$d" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
done
