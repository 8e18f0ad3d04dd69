#!/usr/bin/env bash
# The ceiling a batch of worlds on N threads can reach: N single-thread
# processes of the resting-humanoid step run at once, their steps per second
# summed; then the 256- and 1,024-world batches of the same resting world on
# the shared pool (its default: one worker pinned to each CPU) and on a pool
# of as many unpinned workers, each as a share of that ceiling; the 1,024
# worlds also ten steps per call (all steps of one world before the next, as
# `step_n` runs them), which shows what the wait for the slowest worker at
# the end of every batch step costs.
#
# On a machine that other work shares, the load changes from second to
# second: the runs alternate for a number of rounds, each round's batches are
# compared with the ceiling of the same round, and the median share over the
# rounds is reported. Beside the wall-clock rates, the CPU microseconds of one
# world step tell more work per step (memory traffic) from waiting: "in
# steps" is the CPU time of the steps alone, "process" adds the pool's
# stealing and spinning, and the batch's busy share is the process's CPU time
# over its wall time times its threads.
#
# usage: bench/process_ceiling.sh [build dir=build] [N=number of CPUs] [rounds=3]
set -euo pipefail
build=${1:-build}
n=${2:-$(nproc)}
rounds=${3:-3}
bench="$build/bench/contact_bench"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# counter FILE NAME [LINE PATTERN]: NAME=26.2k -> 26200, from the first line
# matching the pattern.
counter() {
    grep -- "${3:-.}" "$1" | sed -n "s/.*[ ]$2=\([0-9.]*\)\([kM]\?\).*/\1 \2/p" | head -1 |
        awk '{m = $2 == "k" ? 1e3 : ($2 == "M" ? 1e6 : 1); printf "%.2f\n", $1 * m}'
}
share() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", 100 * a / b }'; }
median() { sort -n | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

: > "$out/shares"
for round in $(seq "$rounds"); do
    for i in $(seq "$n"); do
        "$bench" --benchmark_filter='RestingHumanoidSingle' --benchmark_min_time=2 > "$out/single-$i.txt" 2>&1 &
    done
    wait
    ceiling=0
    cpu=0
    for i in $(seq "$n"); do
        ceiling=$(awk -v a="$ceiling" -v b="$(counter "$out/single-$i.txt" steps_per_s)" 'BEGIN { print a + b }')
        cpu=$(awk -v a="$cpu" -v b="$(counter "$out/single-$i.txt" cpu_us_per_step)" -v n="$n" 'BEGIN { print a + b / n }')
    done
    "$bench" --benchmark_filter='RestingHumanoidBatch/' > "$out/pinned.txt" 2>&1
    "$bench" --benchmark_filter='RestingHumanoidBatchUnpinned/' > "$out/unpinned.txt" 2>&1
    threads=$(counter "$out/pinned.txt" threads)
    printf 'round %s (load %s): ceiling %.0f steps/s, %.1f CPU us per step\n' "$round" "$(cut -d' ' -f1 /proc/loadavg)" \
        "$ceiling" "$cpu"
    for run in pinned:256:1 pinned:1024:1 pinned:1024:10 unpinned:256:1 unpinned:1024:1 unpinned:1024:10; do
        IFS=: read -r pool worlds calls <<< "$run"
        line="/$worlds/$calls/"
        rate=$(counter "$out/$pool.txt" steps_per_s "$line")
        in_steps=$(counter "$out/$pool.txt" cpu_us_per_step "$line")
        process=$(counter "$out/$pool.txt" process_cpu_us_per_step "$line")
        busy=$(awk -v r="$rate" -v p="$process" -v t="$threads" 'BEGIN { printf "%.0f", 100 * r * p * 1e-6 / t }')
        printf '  %-8s %4s worlds %2s steps per call: %7.0f steps/s, %3s %% of the ceiling; CPU us per step %.1f in steps, %.1f process; busy %s %%\n' \
            "$pool" "$worlds" "$calls" "$rate" "$(share "$rate" "$ceiling")" "$in_steps" "$process" "$busy"
        echo "$pool $worlds $calls $(share "$rate" "$ceiling")" >> "$out/shares"
    done
done

echo "median share of the ceiling over $rounds rounds ($n single-thread processes against $threads threads):"
awk '{print $1, $2, $3}' "$out/shares" | sort -u -k1,1r -k2,2n -k3,3n | while read -r pool worlds calls; do
    echo "  $pool $worlds worlds $calls steps per call: $(awk -v p="$pool" -v w="$worlds" -v c="$calls" '$1 == p && $2 == w && $3 == c {print $4}' "$out/shares" | median) %"
done
