#!/bin/bash
# Builds the scene-data fuzz target with clang (libFuzzer + AddressSanitizer + UBSan) and runs it.
#
#   tests/fuzz/run_fuzz.sh [SECONDS] [JOBS]     defaults: 600 seconds, 1 job
#
# The engine is compiled with clang in its own build folder (build-fuzz); the normal test build
# (g++) is not touched. The corpus grows in build-fuzz/corpus, seeded from data/ and the loader's
# test fixtures; crashes land in build-fuzz/artifacts.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${SW_FUZZ_BUILD:-$ROOT/build-fuzz}"
SECONDS_TO_RUN="${1:-600}"
JOBS="${2:-1}"
SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"

cmake -S "$ROOT" -B "$BUILD/engine" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DSW_BUILD_TESTS=OFF -DSW_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$SAN -fsanitize=fuzzer-no-link" -DCMAKE_C_FLAGS="$SAN" >/dev/null
# The engine alone: game components are not needed to reach every path of the loader (the probe
# component of the loader's tests has a field of every kind).
cmake --build "$BUILD/engine" -j4 --target engine

# The fuzz data folder: the game's data plus the fixtures' templates and materials.
DATA="$BUILD/data"
rm -rf "$DATA" && mkdir -p "$DATA"
cp -r "$ROOT/data/." "$DATA/"
cp -r "$ROOT/tests/engine/data/fixtures/templates/." "$DATA/templates/"

PKGS="sdl2 SDL2_ttf SDL2_mixer epoxy bullet"
# shellcheck disable=SC2046,SC2086
clang++ -std=c++20 $SAN -fsanitize=fuzzer -I"$ROOT" $(pkg-config --cflags $PKGS) \
  -DGLM_FORCE_DEPTH_ZERO_TO_ONE=0 -DGLM_ENABLE_EXPERIMENTAL -DSW_FUZZ_DATA_DIR="\"$DATA\"" \
  "$ROOT/tests/fuzz/scene_loader_fuzz.cpp" -o "$BUILD/scene_loader_fuzz" \
  -Wl,--whole-archive "$BUILD/engine/engine/libengine.a" \
  -Wl,--no-whole-archive $(pkg-config --libs $PKGS) -lstb -lpthread

# Seeds: every data file and fixture, each behind the byte that reads it as a scene.
CORPUS="$BUILD/corpus"
mkdir -p "$CORPUS" "$BUILD/artifacts"
i=0
while IFS= read -r -d '' file; do
  { printf '\x00'; cat "$file"; } >"$CORPUS/seed_$i"
  { printf '\x06'; cat "$file"; } >"$CORPUS/seed_run_$i"
  { printf '\x05'; cat "$file"; } >"$CORPUS/seed_template_$i"
  i=$((i + 1))
done < <(find "$ROOT/data" "$ROOT/tests/engine/data/fixtures" -name '*.json' -print0)
{ printf '\x07'; cat "$ROOT/data/materials.json"; } >"$CORPUS/seed_materials"

cd "$BUILD"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
  ./scene_loader_fuzz -max_total_time="$SECONDS_TO_RUN" -max_len=65536 -rss_limit_mb=2048 \
  -timeout=10 -jobs="$JOBS" -workers="$JOBS" -artifact_prefix="$BUILD/artifacts/" \
  -dict="$ROOT/tests/fuzz/scene.dict" "$CORPUS"
