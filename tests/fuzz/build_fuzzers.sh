#!/usr/bin/env bash
# build_fuzzers.sh SOURCE_DIR BUILD_DIR: the clang build of the packet
# fuzzers and their seed corpora.
set -euo pipefail
src=$1
bin=$2
cxx=$(command -v clang++-14 || true)
cc=$(command -v clang-14 || true)
if [ -z "$cxx" ] || [ -z "$cc" ]; then
  echo "fuzz_build: clang-14 is missing (scripts/install-deps.sh installs clang-14 and libclang-rt-14-dev)" >&2
  exit 1
fi
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$bin/CMakeCache.txt" ]; then
  cmake -S "$src" -B "$bin" "${generator[@]}" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
fi
cmake --build "$bin" --parallel "$(nproc)"
rm -rf "$bin/seeds"
ASAN_OPTIONS=detect_leaks=1 "$bin/fuzz_seeds" "$bin/seeds/binary" "$bin/seeds/xml"
echo "fuzz_build: $(ls "$bin/seeds/binary" | wc -l) binary and $(ls "$bin/seeds/xml" | wc -l) XML seeds"
