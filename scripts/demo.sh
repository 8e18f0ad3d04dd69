#!/usr/bin/env bash
# Builds the Python module and runs the main demo with Debian's python3.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target rararerud
PYTHONPATH="$PWD/build/python" /usr/bin/python3 examples/demo.py
