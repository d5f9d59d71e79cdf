#!/usr/bin/env bash
# Sets up, builds and runs every test (ctest), warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
MENUFISCAL_WERROR=ON bash scripts/build.sh
cd build
ctest --output-on-failure --parallel "$(nproc)" "$@"
