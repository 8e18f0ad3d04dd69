#!/usr/bin/env bash
# Builds everything and runs every test: C++ through ctest, Python through pytest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
# The Python tests run on one interpreter per core (pytest-xdist), then those
# marked `alone` one at a time in one interpreter.
export PYTHONPATH="$PWD/build/python"
status=0
/usr/bin/python3 -m pytest -q -n "$(nproc)" -m "not alone" tests/python || status=$?
alone_status=0
/usr/bin/python3 -m pytest -q -m alone tests/python || alone_status=$?
if [ "$status" -ne 0 ]; then exit "$status"; fi
# pytest's 5 means no tests were collected: an empty `alone` selection is no
# failure, an empty main run is.
if [ "$alone_status" -ne 0 ] && [ "$alone_status" -ne 5 ]; then exit "$alone_status"; fi
