#!/usr/bin/env bash
# The share of its ceiling a batch of 4,096 resting humanoids on the shared
# pool reaches: the ceiling is N single-thread processes of bench/mjcf_models_bench
# stepping one resting humanoid each at once, their steps per second summed.
# The batch runs on the default pool (one worker pinned to each CPU) and on a
# pool of as many unpinned workers. The batch and one world alone also run on
# one thread (4,096 worlds against one), so the cost of each world's state
# arriving cold shows apart from the pool's. Rounds alternate ceiling and
# batches, so each batch is compared with the ceiling of its own round on a
# machine other work shares; the load is printed with every round, and the
# median shares over the rounds at the end.
#
# Beside the wall-clock rates, the CPU microseconds of one world step (the
# single processes' and the batch's steps alone) tell more work per step
# from waiting; "running" is the share of their wall time the batch's steps
# had a CPU, and "tail" the mean time a worker waited at the end of a call
# for the call's last world.
#
# Each round also steps the curve of 64 to 16,384 worlds on the pinned pool
# and on one thread, each size's CPU microseconds per world step printed
# beside the single processes' of its round.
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

# us FILE PATTERN [COLUMN=2]: the real (2) or CPU (4) time per iteration of
# the line matching PATTERN, in µs.
us() {
    grep -- "$2" "$1" | head -1 | awk -v c="${3:-2}" '{t = $c; u = $(c + 1); printf "%.3f\n", u == "ms" ? t * 1e3 : (u == "ns" ? t / 1e3 : t)}'
}
# counter FILE NAME: NAME=26.2k -> 26200.
counter() {
    sed -n "s/.*[ ]$2=\([0-9.]*\)\([kM]\?\).*/\1 \2/p" "$1" | head -1 |
        awk '{m = $2 == "k" ? 1e3 : ($2 == "M" ? 1e6 : 1); printf "%.3f\n", $1 * m}'
}
share() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", 100 * a / b }'; }
median() { sort -n | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

: > "$out/shares"
for round in $(seq "$rounds"); do
    for i in $(seq "$n"); do
        "$bench" --benchmark_filter="BM_OneWorld/$case_args/real_time\$" --benchmark_min_time=2 > "$out/single-$i.txt" 2>&1 &
    done
    wait
    ceiling=0
    cpu=0
    for i in $(seq "$n"); do
        ceiling=$(awk -v a="$ceiling" -v t="$(us "$out/single-$i.txt" BM_OneWorld)" 'BEGIN { print a + 1e6 / t }')
        cpu=$(awk -v a="$cpu" -v t="$(us "$out/single-$i.txt" BM_OneWorld 4)" -v n="$n" 'BEGIN { print a + t / n }')
    done
    load=$(cut -d' ' -f1 /proc/loadavg)
    "$bench" --benchmark_filter="BM_BigBatch/$case_args/real_time\$|BM_OneThreadManyWorlds/$case_args/worlds:4096\$|BM_OneWorld/$case_args/real_time\$" \
        --benchmark_min_time=2 > "$out/pinned.txt" 2>&1
    "$bench" --benchmark_filter="BM_BigBatchUnpinned/$case_args/real_time\$" --benchmark_min_time=2 > "$out/unpinned.txt" 2>&1
    "$bench" --benchmark_filter="BM_BatchCurve/$case_args/|BM_OneThreadManyWorlds/$case_args/" \
        --benchmark_min_time=2 > "$out/curve.txt" 2>&1
    printf 'round %s (load %s): ceiling %.0f steps/s over %s processes, %.1f CPU us per step\n' "$round" "$load" "$ceiling" "$n" "$cpu"
    for pool in pinned unpinned; do
        file="$out/$pool.txt"
        batch=$(awk -v t="$(us "$file" BM_BigBatch)" 'BEGIN { print 4096e6 / t }')
        printf '  %-8s 4,096-world batch %7.0f steps/s, %3s %% of the ceiling; %.1f CPU us per world step in the steps, running %.0f %%; tail %.1f ms, join %.2f ms\n' \
            "$pool" "$batch" "$(share "$batch" "$ceiling")" "$(counter "$file" cpu_us_per_world_step)" \
            "$(awk -v r="$(counter "$file" running)" 'BEGIN { print 100 * r }')" "$(counter "$file" tail_ms)" "$(counter "$file" join_ms)"
        echo "$pool $(share "$batch" "$ceiling")" >> "$out/shares"
    done
    for worlds in 64 256 1024 4096 16384; do
        printf '  %6s worlds: pool %.1f CPU us per world step (%.2fx the single processes), one thread %s us\n' "$worlds" \
            "$(counter <(grep "worlds:$worlds/" "$out/curve.txt") cpu_us_per_world_step)" \
            "$(awk -v a="$(counter <(grep "worlds:$worlds/" "$out/curve.txt") cpu_us_per_world_step)" -v b="$cpu" 'BEGIN { print a / b }')" \
            "$(grep -q "BM_OneThreadManyWorlds.*worlds:$worlds " "$out/curve.txt" &&
                awk -v t="$(us "$out/curve.txt" "BM_OneThreadManyWorlds.*worlds:$worlds ")" -v n="$worlds" 'BEGIN { printf "%.1f", t / n }' || echo -)"
    done
    one=$(us "$out/pinned.txt" BM_OneWorld)
    many=$(awk -v t="$(us "$out/pinned.txt" BM_OneThreadManyWorlds)" 'BEGIN { print t / 4096 }')
    printf '  one thread: %.1f us per world step over 4,096 worlds against %.1f us for one world, %.2fx\n' \
        "$many" "$one" "$(awk -v a="$many" -v b="$one" 'BEGIN { print a / b }')"
done
for pool in pinned unpinned; do
    echo "median share of the ceiling over $rounds rounds, $pool: $(awk -v p="$pool" '$1 == p {print $2}' "$out/shares" | median) %"
done
