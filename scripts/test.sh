#!/usr/bin/env bash
# Sets up, checks the sources' layout (scripts/format.sh --check), builds
# and runs every test (ctest), warnings as errors; then the linter over the
# build's sources. The store tests get a throw-away
# PostgreSQL server for the run (MENUFISCAL_TEST_PG). Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/format.sh --check
MENUFISCAL_WERROR=ON bash scripts/build.sh
(
  source scripts/throwaway-pg.sh
  trap mf_pg_stop EXIT
  trap 'exit 130' INT TERM
  mf_pg_start
  cd build
  ctest --output-on-failure --parallel "$(nproc)" "$@"
)
bash scripts/lint.sh -p build
