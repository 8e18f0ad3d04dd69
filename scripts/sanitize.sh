#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs every test under them: ctest, then pytest with the
# sanitizer runtime preloaded into the interpreter and the interpreters it
# starts (Python itself is not instrumented, and its own allocations at exit
# are not leaks of ours). libstdc++ is preloaded with it: the runtime finds
# the real __cxa_throw only in a library loaded before it starts.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# One per core, as far as memory allows, with `share` GiB for each.
memory_bounded() {
  local share=$1 count
  count=$(awk -v share="$share" '/^MemTotal:/ {print int($2 / (share * 1024 * 1024))}' /proc/meminfo)
  count=$(( count < $(nproc) ? count : $(nproc) ))
  echo $(( count > 0 ? count : 1 ))
}

sanitizers="-fsanitize=address,undefined"
flags="$sanitizers -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# A sanitized link of the largest tests, with their debug information, takes
# up to 5.5 GiB: nine at once ran a 23 GiB machine out of memory.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPython3_EXECUTABLE=/usr/bin/python3 \
  -DRARARERUD_BUILD_BENCH=OFF -DRARARERUD_TEST_TIMEOUT=1800 \
  "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$sanitizers" "-DCMAKE_SHARED_LINKER_FLAGS=$sanitizers" \
  "-DCMAKE_MODULE_LINKER_FLAGS=$sanitizers" \
  "-DCMAKE_JOB_POOLS=sanitized_link=$(memory_bounded 6)" -DCMAKE_JOB_POOL_LINK=sanitized_link >/dev/null
# A sanitized compile of the largest tests takes up to 2.4 GiB: one per core
# ran a 23 GiB machine out of memory.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(memory_bounded 2.5)}"
cmake --build build-asan

export UBSAN_OPTIONS=print_stacktrace=1
# Leaks inside the software Vulkan driver's shader JIT are not ours.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt"
# pytest runs even when ctest fails, so that one run reports both.
ctest_status=0
ctest --test-dir build-asan --output-on-failure --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}" || ctest_status=$?

# The Python determinism test steps 4,096 worlds 1,000 times in three fresh
# interpreters, hours under the sanitizers; its C++ twin (the StepKernels
# batch slices) checks the same batch steps under them above.
pytest_status=0
alone_status=0
# The tests marked alone (signals, process-wide state) run after the others,
# on one interpreter.
asan_python() {
  LD_PRELOAD="$(g++ -print-file-name=libasan.so) $(g++ -print-file-name=libstdc++.so)" ASAN_OPTIONS=detect_leaks=0 \
    PYTHONPATH="$PWD/build-asan/python" /usr/bin/python3 -m pytest -q tests/python \
    --deselect tests/python/test_determinism.py::test_batch_steps_do_not_depend_on_threads_step_grouping_or_selection_order "$@"
}
# Each sanitized interpreter, with the fresh ones its tests start, takes up to
# 4 GiB.
asan_python -n "${PYTEST_WORKERS:-$(memory_bounded 4)}" -m "not alone" || pytest_status=$?
asan_python -m alone || alone_status=$?
# pytest's 5 means no tests were collected; that is not a failure.
if [ "$pytest_status" -eq 5 ]; then pytest_status=0; fi
if [ "$alone_status" -eq 5 ]; then alone_status=0; fi
if [ "$ctest_status" -ne 0 ]; then exit "$ctest_status"; fi
if [ "$pytest_status" -ne 0 ]; then exit "$pytest_status"; fi
exit "$alone_status"
