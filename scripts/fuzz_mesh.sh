#!/usr/bin/env bash
# Builds the mesh-reader fuzzers with clang-14 into build-fuzz-mesh/ and runs one.
#   scripts/fuzz_mesh.sh <stl|obj|gltf_json|glb> [seconds]   (default 60 s)
# New inputs go to build-fuzz-mesh/corpus/<target>/; the seeds stay in
# src/common-compiler/tests/fuzz_corpus/<target>/. Crashes are written to the
# current directory as crash-*.
set -euo pipefail

target=${1:?usage: scripts/fuzz_mesh.sh <stl|obj|gltf_json|glb> [seconds]}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz-mesh

if ! command -v clang++-14 >/dev/null; then
  echo "fuzz_mesh.sh needs clang-14: apt-get install clang-14 libclang-rt-14-dev" >&2
  exit 1
fi

if [ ! -f "$build/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DRARARERUD_BUILD_FUZZ=ON -DRARARERUD_BUILD_TESTS=OFF -DRARARERUD_BUILD_BENCH=OFF \
    -DRARARERUD_BUILD_PYTHON=OFF >/dev/null
fi
cmake --build "$build" -j 6 --target "fuzz_mesh_$target"

corpus=$build/corpus/$target
mkdir -p "$corpus"
exec "$build/src/common-compiler/fuzz_mesh_$target" -max_total_time="$seconds" -rss_limit_mb=4096 \
  "$corpus" "$root/src/common-compiler/tests/fuzz_corpus/$target"
