#!/usr/bin/env bash
# Builds the project and runs the main demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build/humanoid_demo
