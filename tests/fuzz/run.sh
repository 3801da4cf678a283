#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (plus address and undefined
# behaviour sanitizers) and runs each for a bounded time.
# Usage: tests/fuzz/run.sh [build-folder]   Env: FUZZ_SECONDS (default 30 per target).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${1:-$root/build}/fuzz"
seconds="${FUZZ_SECONDS:-30}"
cxx="${FUZZ_CXX:-clang++}"
mkdir -p "$out"

read -r -a qt_flags <<<"$(pkg-config --cflags --libs Qt6Core Qt6Network)"
flags=(-std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I "$root/src" "${qt_flags[@]}")

build() {
  local name="$1"; shift
  echo "fuzz: building $name"
  "$cxx" "${flags[@]}" -o "$out/$name" "$here/$name.cpp" "$@"
}
build fuzz_storefile "$root/src/services/storefile.cpp"
build fuzz_arguments "$root/src/commands/arguments.cpp" "$root/src/services/jsonfetch.cpp" \
  "$root/src/services/storefile.cpp" "$root/src/services/httpstatus.cpp"

for target in fuzz_storefile fuzz_arguments; do
  corpus="$out/corpus-${target#fuzz_}"
  mkdir -p "$corpus"
  cp -n "$here/corpus/${target#fuzz_}/"* "$corpus/" 2>/dev/null || true
  echo "fuzz: running $target for ${seconds}s"
  "$out/$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
done
echo "fuzz: no crash"
