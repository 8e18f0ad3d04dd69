#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ (clang 14 with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs one of them for the given time.
#
#   scripts/fuzz.sh json 600        # tsd scene files, JSON form, 600 seconds
#   scripts/fuzz.sh msgpack 600     # tsd scene files, MessagePack form
#   scripts/fuzz.sh stl 600         # mesh readers: stl, obj, gltf_json, glb
#   scripts/fuzz.sh mjcf 600        # MJCF include pre-pass and parse entry
#   scripts/fuzz.sh mjcf2tsd 600    # MJCF bytes parsed and compiled into a world
#   scripts/fuzz.sh usda 600        # USD readers: usda, usdc, usdz, usd_stage
#   scripts/fuzz.sh usd_convert 600 # USD stages converted into worlds
#   scripts/fuzz.sh mdl_scan 600    # MDL module texts scanned for materials
#   scripts/fuzz.sh urdf 600        # URDF robots with a package manifest
#   scripts/fuzz.sh tsd_includes 600  # tsd scenes with their includes
#   scripts/fuzz.sh image_decode 600  # image files through the texture loader
#   scripts/fuzz.sh texture_meta 600  # texture meta files and their RON reader
#   scripts/fuzz.sh ktx2 600        # KTX2 files of the IBL sampler
#   scripts/fuzz.sh mesh_dae 600    # COLLADA scenes with their nodes and materials
#   scripts/fuzz.sh splat_cloud 600 # Gaussian-splat clouds, .ply and .gcloud
#
# Seeds stay in the source tree; inputs that libFuzzer finds go to
# build-fuzz/corpus/<target>/, crashing inputs to build-fuzz/ as crash-*.
set -euo pipefail

usage="usage: scripts/fuzz.sh json|msgpack|stl|obj|gltf_json|glb|mjcf|mjcf2tsd|usda|usdc|usdz|usd_stage|usd_convert|mdl_scan|urdf|tsd_includes|image_decode|texture_meta|ktx2|mesh_dae|splat_cloud SECONDS"
target=${1:?$usage}
seconds=${2:?$usage}
root=$(cd "$(dirname "$0")/.." && pwd)
case "$target" in
  json | msgpack)
    binary=src/tarquen-scene-descriptor/io/tsd_${target/msgpack/messagepack}_fuzz
    seeds=$root/src/tarquen-scene-descriptor/io/tests/corpus/$target ;;
  stl | obj | gltf_json | glb)
    binary=src/common-compiler/fuzz_mesh_$target
    seeds=$root/src/common-compiler/tests/fuzz_corpus/$target ;;
  mjcf)
    binary=src/mjcf-parser/fuzz_mjcf_parse
    seeds=$root/src/mjcf-parser/tests/fuzz_corpus ;;
  mjcf2tsd)
    binary=src/mjcf2tsd/fuzz_mjcf2tsd
    seeds=$root/src/mjcf2tsd/fuzz/corpus ;;
  usda | usdc | usdz)
    binary=src/usd-reader/fuzz_$target
    seeds=$root/src/usd-reader/fuzz/corpus/$target ;;
  usd_stage)
    binary=src/tarquen-usd-scene/fuzz_usd_stage
    seeds=$root/src/tarquen-usd-scene/fuzz/corpus/usd_stage ;;
  usd_convert)
    binary=src/usd2tsd/fuzz_usd_convert
    seeds=$root/src/usd2tsd/fuzz/corpus/usd_convert ;;
  mdl_scan)
    binary=src/usd2tsd/fuzz_mdl_scan
    seeds=$root/src/usd2tsd/fuzz/corpus/mdl_scan ;;
  urdf)
    binary=src/urdf2tsd/fuzz_urdf
    seeds=$root/src/urdf2tsd/tests/fuzz_corpus ;;
  tsd_includes)
    binary=src/tsd-loader/fuzz_tsd_includes
    seeds=$root/src/tsd-loader/tests/fuzz_corpus ;;
  image_decode | texture_meta)
    binary=src/render-toolkit/texture/fuzz_$target
    seeds=$root/src/render-toolkit/texture/fuzz/corpus/$target ;;
  ktx2)
    binary=src/gltf-ibl-sampler-sys/fuzz_ktx2
    seeds=$root/src/gltf-ibl-sampler-sys/fuzz/corpus ;;
  mesh_dae)
    binary=src/common-compiler/fuzz_mesh_dae
    seeds=$root/src/common-compiler/tests/fuzz_corpus/dae ;;
  splat_cloud)
    binary=src/splat-render/fuzz_splat_cloud
    seeds=$root/src/splat-render/fuzz/corpus ;;
  *) echo "unknown target: $target; $usage" >&2; exit 2 ;;
esac

"$root/scripts/setup-fuzz.sh"
build=$root/build-fuzz
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_FLAGS="-fno-omit-frame-pointer" \
  -DRARARERUD_BUILD_FUZZ=ON -DRARARERUD_BUILD_TESTS=OFF -DRARARERUD_BUILD_BENCH=OFF -DRARARERUD_BUILD_PYTHON=OFF >/dev/null
cmake --build "$build" -j 6 --target "$(basename "$binary")"

corpus=$build/corpus/$target
mkdir -p "$corpus"
cd "$build"
exec "./$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 "$corpus" "$seeds"
