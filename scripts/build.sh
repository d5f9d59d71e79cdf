#!/usr/bin/env bash
# Installs what is missing and builds everything into ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
[ -f build/CMakeCache.txt ] || cmake -S . -B build "${generator[@]}" -DMENUFISCAL_WERROR="${MENUFISCAL_WERROR:-ON}" >/dev/null
cmake --build build --parallel "$(nproc)"
