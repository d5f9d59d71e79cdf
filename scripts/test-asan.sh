#!/usr/bin/env bash
# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer: the
# asan preset (build-asan/), with its own throw-away PostgreSQL for the store
# tests. CI runs it after the README's test command.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset asan >/dev/null
cmake --build --preset asan --parallel "$(nproc)"
source scripts/throwaway-pg.sh
trap mf_pg_stop EXIT
trap 'exit 130' INT TERM
mf_pg_start
ctest --preset asan --parallel "$(nproc)" "$@"
