#!/usr/bin/env bash
# Installs the Debian packages Menu Fiscal builds and tests with. Idempotent:
# quiet when everything is present. Runs apt-get as root, through sudo otherwise.
#
#   bash scripts/install-deps.sh            # building, running and testing
#   bash scripts/install-deps.sh --runtime  # building and running only
set -euo pipefail

runtime_only=0
case "${1:-}" in
  --runtime) runtime_only=1 ;;
  "") ;;
  *) echo "usage: install-deps.sh [--runtime]" >&2; exit 2 ;;
esac

# What the build (every target, the tests' executables too) and the program
# need: compilers, the libraries it links, the Debian packaging tools (CPack
# reads the dependencies of the .deb with dpkg-shlibdeps and file).
packages=(
  build-essential dpkg-dev file cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev openssl
  libsqlite3-dev
  libpq-dev
  libsoci-dev libboost-dev
  unixodbc unixodbc-dev
  libcli11-dev nlohmann-json3-dev libpugixml-dev libfmt-dev
  qt6-base-dev
)
# What only the tests use: the throw-away PostgreSQL server, the ODBC drivers
# of the ODBC path, the fuzzers' clang, the window's screenshots, the T-SQL
# parser (node), the linter and the formatter (scripts/lint.sh, scripts/format.sh;
# version 14, whose layout the sources are in).
test_packages=(
  sqlite3
  postgresql
  odbc-postgresql libsqliteodbc tdsodbc
  clang-14 libclang-rt-14-dev
  xvfb xdotool fonts-dejavu-core
  nodejs
  clang-tidy-14 clang-format-14
)
[ "$runtime_only" -eq 1 ] || packages+=("${test_packages[@]}")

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
# The T-SQL parser the tests check the SQL Server texts with is an npm
# package that its test installs from its lock file (tests/sqlparse).
