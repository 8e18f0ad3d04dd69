#!/usr/bin/env bash
# The share of its ceiling a batch of 4,096 resting humanoids on the shared
# pool reaches: the ceiling is N single-thread processes of bench/mjcf_models_bench
# stepping one resting humanoid each at once, their steps per second summed.
# The batch and one world alone also run on one thread (4,096 worlds against
# one), so the cost of each world's state arriving cold shows apart from the
# pool's. Rounds alternate ceiling and batch, so each batch is compared with
# the ceiling of its own round on a machine other work shares; the load is
# printed with every round.
#
# usage: bench/mjcf_models_ceiling.sh [build dir=build] [N=number of CPUs] [rounds=3] [solver=0|3]
set -euo pipefail
build=${1:-build}
n=${2:-$(nproc)}
rounds=${3:-3}
solver=${4:-0}
bench="$build/bench/mjcf_models_bench"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
case_args="model:0/solver:$solver/contacts:1"

# us FILE PATTERN: the real time per iteration of the line matching PATTERN, in µs.
us() {
    grep -- "$2" "$1" | head -1 | awk '{t = $2; u = $3; printf "%.3f\n", u == "ms" ? t * 1e3 : (u == "ns" ? t / 1e3 : t)}'
}

for round in $(seq "$rounds"); do
    for i in $(seq "$n"); do
        "$bench" --benchmark_filter="BM_OneWorld/$case_args/real_time\$" --benchmark_min_time=2 > "$out/single-$i.txt" 2>&1 &
    done
    wait
    ceiling=0
    for i in $(seq "$n"); do
        ceiling=$(awk -v a="$ceiling" -v t="$(us "$out/single-$i.txt" BM_OneWorld)" 'BEGIN { print a + 1e6 / t }')
    done
    load=$(cut -d' ' -f1 /proc/loadavg)
    "$bench" --benchmark_filter="BM_BigBatch/$case_args/real_time\$|BM_OneThreadManyWorlds/0/$solver/1\$|BM_OneWorld/$case_args/real_time\$" \
        --benchmark_min_time=2 > "$out/batch.txt" 2>&1
    batch=$(awk -v t="$(us "$out/batch.txt" BM_BigBatch)" 'BEGIN { print 4096e6 / t }')
    one=$(us "$out/batch.txt" BM_OneWorld)
    many=$(awk -v t="$(us "$out/batch.txt" BM_OneThreadManyWorlds)" 'BEGIN { print t / 4096 }')
    printf 'round %s (load %s): ceiling %.0f steps/s over %s processes; 4,096-world batch %.0f steps/s, %.0f %% of it; one thread: %.1f us per world step over 4,096 worlds against %.1f us for one world, %.2fx\n' \
        "$round" "$load" "$ceiling" "$n" "$batch" "$(awk -v a="$batch" -v b="$ceiling" 'BEGIN { print 100 * a / b }')" \
        "$many" "$one" "$(awk -v a="$many" -v b="$one" 'BEGIN { print a / b }')"
done
