#!/usr/bin/env bash
# Builds everything and runs every test: C++ through ctest, Python through pytest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
status=0
PYTHONPATH="$PWD/build/python" /usr/bin/python3 -m pytest -q tests/python || status=$?
# pytest's 5 means no tests were collected; that is not a failure.
if [ "$status" -ne 0 ] && [ "$status" -ne 5 ]; then exit "$status"; fi
