#!/usr/bin/env bash
# Builds the scene-file fuzz targets in build-fuzz/ (clang 14, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs one of them.
#
#   scripts/fuzz.sh json 600        # fuzz the JSON form for 600 seconds
#   scripts/fuzz.sh msgpack 600     # the MessagePack form
#
# Seeds come from src/tarquen-scene-descriptor/io/tests/corpus/<form>/ and
# stay as they are; inputs that libFuzzer finds go to build-fuzz/corpus/<form>/.
set -euo pipefail

form=${1:?usage: scripts/fuzz.sh json|msgpack SECONDS}
seconds=${2:?usage: scripts/fuzz.sh json|msgpack SECONDS}
case "$form" in
  json | msgpack) ;;
  *) echo "unknown form: $form (json or msgpack)" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-fuzz.sh"

flags="-O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="" \
  -DRARARERUD_BUILD_FUZZ=ON -DRARARERUD_BUILD_TESTS=OFF -DRARARERUD_BUILD_BENCH=OFF -DRARARERUD_BUILD_PYTHON=OFF >/dev/null
cmake --build "$root/build-fuzz" -j 6 --target "tsd_${form}_fuzz"

corpus="$root/build-fuzz/corpus/$form"
mkdir -p "$corpus"
cd "$root/build-fuzz"
exec "./src/tarquen-scene-descriptor/io/tsd_${form}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 "$corpus" "$root/src/tarquen-scene-descriptor/io/tests/corpus/$form"
