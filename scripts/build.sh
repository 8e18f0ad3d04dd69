#!/usr/bin/env bash
# Configures and builds the project into build/ (Release, Ninja, ccache when present).
# CMAKE_BUILD_PARALLEL_LEVEL, when set, bounds the parallel jobs (default: one per core).
# RARARERUD_WARNINGS_AS_ERRORS=ON, CI's setting, stops the build on any warning;
# otherwise warnings are reported and the build goes on.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPython3_EXECUTABLE=/usr/bin/python3 \
  -DRARARERUD_WARNINGS_AS_ERRORS="${RARARERUD_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build build --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "$@"
