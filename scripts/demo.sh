#!/usr/bin/env bash
# Builds the project and runs the main demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
echo "Build complete. The stepping demo arrives with the first world that can step."
