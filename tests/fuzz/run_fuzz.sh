#!/bin/bash
# Builds the data fuzz targets with clang (libFuzzer + AddressSanitizer + UBSan) and runs one.
#
#   tests/fuzz/run_fuzz.sh [SECONDS] [JOBS] [KIND]     defaults: 600 seconds, 1 job, scene
#
# KIND is what the bytes are read as: scene (scene, template and material files, picked by the
# first byte), or one of controller, clip, effect, materials, settings, input. The engine is
# compiled with clang in its own build folder (build-fuzz); the normal test build (g++) is not
# touched. Each kind's corpus grows in build-fuzz/corpus-KIND (scene: build-fuzz/corpus), seeded
# from data/ and the test fixtures; crashes land in build-fuzz/artifacts-KIND. With
# SW_FUZZ_SKIP_BUILD=1 the targets built by an earlier call are used as they are (for several
# kinds run side by side).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${SW_FUZZ_BUILD:-$ROOT/build-fuzz}"
SECONDS_TO_RUN="${1:-600}"
JOBS="${2:-1}"
KIND="${3:-scene}"
SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
DATA="$BUILD/data"

case "$KIND" in
  scene | controller | clip | effect | materials | settings | input) ;;
  *)
    echo "run_fuzz.sh: KIND must be scene, controller, clip, effect, materials, settings or input" >&2
    exit 2
    ;;
esac

if [ "${SW_FUZZ_SKIP_BUILD:-0}" != 1 ]; then
  cmake -S "$ROOT" -B "$BUILD/engine" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DSW_BUILD_TESTS=OFF -DSW_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$SAN -fsanitize=fuzzer-no-link" -DCMAKE_C_FLAGS="$SAN" >/dev/null
  # The engine alone: game components are not needed to reach every path of the loader (the
  # probe component of the loader's tests has a field of every kind).
  cmake --build "$BUILD/engine" -j4 --target engine

  # The fuzz data folder: the game's data plus the fixtures' templates and materials.
  rm -rf "$DATA" && mkdir -p "$DATA"
  cp -r "$ROOT/data/." "$DATA/"
  cp -r "$ROOT/tests/engine/data/fixtures/templates/." "$DATA/templates/"

  PKGS="sdl2 SDL2_ttf SDL2_mixer epoxy bullet"
  for target in scene_loader_fuzz data_files_fuzz; do
    # shellcheck disable=SC2046,SC2086
    clang++ -std=c++20 $SAN -fsanitize=fuzzer -I"$ROOT" $(pkg-config --cflags $PKGS) \
      -DGLM_FORCE_DEPTH_ZERO_TO_ONE=0 -DGLM_ENABLE_EXPERIMENTAL -DSW_FUZZ_DATA_DIR="\"$DATA\"" \
      "$ROOT/tests/fuzz/$target.cpp" -o "$BUILD/$target" \
      -Wl,--whole-archive "$BUILD/engine/engine/libengine.a" \
      -Wl,--no-whole-archive $(pkg-config --libs $PKGS) -lstb -lpthread
  done
fi

# Seeds: every data file and fixture of the kind.
if [ "$KIND" = scene ]; then
  CORPUS="$BUILD/corpus"
  ARTIFACTS="$BUILD/artifacts"
else
  CORPUS="$BUILD/corpus-$KIND"
  ARTIFACTS="$BUILD/artifacts-$KIND"
fi
mkdir -p "$CORPUS" "$ARTIFACTS"
seed() { # seed NAME FILE...
  local name=$1 i=0
  shift
  for file in "$@"; do
    cp "$file" "$CORPUS/seed_${name}_$i"
    i=$((i + 1))
  done
}
case "$KIND" in
  scene)
    i=0
    # Each file behind the byte that reads it as a scene, a run or a template.
    while IFS= read -r -d '' file; do
      { printf '\x00'; cat "$file"; } >"$CORPUS/seed_$i"
      { printf '\x06'; cat "$file"; } >"$CORPUS/seed_run_$i"
      { printf '\x05'; cat "$file"; } >"$CORPUS/seed_template_$i"
      i=$((i + 1))
    done < <(find "$ROOT/data" "$ROOT/tests/engine/data/fixtures" -name '*.json' -print0)
    { printf '\x07'; cat "$ROOT/data/materials.json"; } >"$CORPUS/seed_materials"
    ;;
  controller) seed controller "$ROOT"/data/anim/*.controller.json "$ROOT"/tests/engine/anim/fixtures/character.json ;;
  clip) seed clip "$ROOT"/data/anim/clips/*.json "$ROOT"/tests/engine/anim/fixtures/*.clip.json ;;
  effect) seed effect "$ROOT"/data/fx/*.fx.json ;;
  materials) seed materials "$ROOT/data/materials.json" "$ROOT"/tests/engine/data/fixtures/materials.json ;;
  settings)
    printf '{\n  "SoundOn": 1,\n  "coinNum": 120,\n  "curLevelNum": 2,\n  "player": "Ann",\n  "savedLevelNum": 3\n}\n' >"$CORPUS/seed_settings_0"
    printf '{"savedLevelNum": 18446744073709551615, "coinNum": -4, "player": 5}\n' >"$CORPUS/seed_settings_1"
    printf '{}' >"$CORPUS/seed_settings_2"
    ;;
  input)
    printf '%s\n' '{"t": 0.5, "pointer": "down", "x": 270, "y": 300}' \
      '{"t": 0.6, "pointer": "move", "x": 280, "y": 310}' '{"t": 0.7, "pointer": "up", "x": 280, "y": 310}' \
      '{"t": 1.0, "key": "Left"}' '{"t": 1.5, "key": "Left", "release": true}' \
      '{"t": 2.0, "text": "Ann"}' '{"t": 4.0, "key": "Escape"}' >"$CORPUS/seed_input_0"
    ;;
esac

TARGET=data_files_fuzz
[ "$KIND" = scene ] && TARGET=scene_loader_fuzz
# Each kind runs in a folder of its own, so that kinds run side by side keep their logs
# (fuzz-N.log) apart.
RUN="$BUILD/run-$KIND"
mkdir -p "$RUN"
cd "$RUN"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy SW_FUZZ_KIND="$KIND" \
  ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1" \
  "$BUILD/$TARGET" -max_total_time="$SECONDS_TO_RUN" -max_len=65536 -rss_limit_mb=2048 \
  -timeout=10 -print_final_stats=1 -jobs="$JOBS" -workers="$JOBS" -artifact_prefix="$ARTIFACTS/" \
  -dict="$ROOT/tests/fuzz/scene.dict" "$CORPUS"
