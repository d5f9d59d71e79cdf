#!/usr/bin/env bash
# Installs what building and running need (the test command installs the
# rest) and builds everything into ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --runtime
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
[ -f build/CMakeCache.txt ] || cmake -S . -B build "${generator[@]}" -DMENUFISCAL_WERROR="${MENUFISCAL_WERROR:-ON}" >/dev/null
cmake --build build --parallel "$(nproc)"
