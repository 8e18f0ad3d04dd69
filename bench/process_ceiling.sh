#!/usr/bin/env bash
# The ceiling a batch of worlds on N threads can reach: N single-thread
# processes of the resting-humanoid step run at once, their steps per second
# summed; then the 1,024-world batch of the same resting world on the shared
# pool (its default: one worker pinned to each CPU) and on a pool of as many
# unpinned workers, each as a share of that ceiling.
#
# On a machine that other work shares, the load changes from second to
# second: the three runs alternate for a number of rounds, and the best
# figure of each is compared.
#
# usage: bench/process_ceiling.sh [build dir=build] [N=number of CPUs] [rounds=3]
set -euo pipefail
build=${1:-build}
n=${2:-$(nproc)}
rounds=${3:-3}
bench="$build/bench/contact_bench"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# steps_per_s=26.2k/s -> 26200
rate() { sed -n 's/.*steps_per_s=\([0-9.]*\)\([kM]\?\)\/s.*/\1 \2/p' "$1" | awk '{m = $2 == "k" ? 1e3 : ($2 == "M" ? 1e6 : 1); printf "%.0f\n", $1 * m}'; }
best() { if [ "$2" -gt "$1" ]; then echo "$2"; else echo "$1"; fi; }

ceiling=0
pinned=0
unpinned=0
for round in $(seq "$rounds"); do
    for i in $(seq "$n"); do
        "$bench" --benchmark_filter='RestingHumanoidSingle' --benchmark_min_time=2 > "$out/single-$i.txt" 2>&1 &
    done
    wait
    sum=0
    for i in $(seq "$n"); do sum=$((sum + $(rate "$out/single-$i.txt"))); done
    "$bench" --benchmark_filter='RestingHumanoidBatch/1024/' > "$out/pinned.txt" 2>&1
    "$bench" --benchmark_filter='RestingHumanoidBatchUnpinned/1024/' > "$out/unpinned.txt" 2>&1
    echo "round $round: ceiling $sum, pinned batch $(rate "$out/pinned.txt"), unpinned batch $(rate "$out/unpinned.txt") steps/s"
    ceiling=$(best "$ceiling" "$sum")
    pinned=$(best "$pinned" "$(rate "$out/pinned.txt")")
    unpinned=$(best "$unpinned" "$(rate "$out/unpinned.txt")")
done
threads=$(sed -n 's/.*threads=\([0-9]*\).*/\1/p' "$out/pinned.txt")

echo "$n single-thread processes: $ceiling steps/s in all (best of $rounds)"
echo "1024-world batch on $threads pinned threads: $pinned steps/s, $((100 * pinned / ceiling)) % of the ceiling"
echo "1024-world batch on $threads unpinned threads: $unpinned steps/s, $((100 * unpinned / ceiling)) % of the ceiling"
