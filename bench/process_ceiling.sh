#!/usr/bin/env bash
# The ceiling a batch of worlds on N threads can reach: N single-thread
# processes of one resting world's step run at once, their steps per second
# summed; then batches of 256 and 1,024 copies of that world on the shared
# pool (its default: one worker pinned to each CPU) and on a pool of as many
# unpinned workers, one and ten steps per call (all steps of one world before
# the next, as `step_n` runs them), each as a share of that ceiling.
#
# side "cpp" (the default) runs bench/contact_bench: the demo's tree resting
# on the ground, stepped by `sim::step_batch_n`. side "python" runs
# bench/python_batch_bench.py: the resting robot scene stepped from Python
# with `model.step` (one step per call) and `model.step_n`, the ceiling's
# processes stepping one world each with `step_n`.
#
# On a machine that other work shares, the load changes from second to
# second: the runs alternate for a number of rounds, each round's batches are
# compared with the ceiling of the same round, and the median share over the
# rounds is reported. Beside the wall-clock rates, the CPU microseconds of one
# world step tell more work per step (memory traffic) from waiting: "in
# steps" is the CPU time of the steps alone (C++ only), "process" adds the
# pool's stealing and spinning, and the batch's busy share is the process's
# CPU time over its wall time times its threads.
#
# usage: bench/process_ceiling.sh [build dir=build] [N=number of CPUs] [rounds=3] [side=cpp|python]
set -euo pipefail
build=${1:-build}
n=${2:-$(nproc)}
rounds=${3:-3}
side=${4:-cpp}
bench="$build/bench/contact_bench"
python_bench() { PYTHONPATH="$build/python" /usr/bin/python3 "$(dirname "$0")/python_batch_bench.py" "$@"; }
case "$side" in
    cpp | python) ;;
    *) echo "side must be cpp or python, not $side" >&2; exit 2 ;;
esac
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The single process's CPU time per step: its one thread's, or the whole
# process's for Python.
single_cpu=$([ "$side" = cpp ] && echo cpu_us_per_step || echo process_cpu_us_per_step)
runs="pinned:256:1 pinned:256:10 pinned:1024:1 pinned:1024:10 unpinned:256:1 unpinned:256:10 unpinned:1024:1 unpinned:1024:10"

# counter FILE NAME [LINE PATTERN]: NAME=26.2k -> 26200, from the first line
# matching the pattern; nothing when the line has no such counter.
counter() {
    grep -- "${3:-.}" "$1" | sed -n "s/.*[ ]$2=\([0-9.]*\)\([kM]\?\).*/\1 \2/p" | head -1 |
        awk '{m = $2 == "k" ? 1e3 : ($2 == "M" ? 1e6 : 1); printf "%.2f\n", $1 * m}'
}
share() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", 100 * a / b }'; }
median() { sort -n | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# single I: one of the ceiling's processes, into single-I.txt.
single() {
    if [ "$side" = cpp ]; then
        "$bench" --benchmark_filter='RestingHumanoidSingle' --benchmark_min_time=2 > "$out/single-$1.txt" 2>&1
    else
        python_bench single 2 > "$out/single-$1.txt" 2>&1
    fi
}

# batches: every run of $runs, one after the other; batch_file POOL WORLDS
# CALLS names the file and batch_line the line holding its counters.
batches() {
    if [ "$side" = cpp ]; then
        "$bench" --benchmark_filter='RestingHumanoidBatch/' > "$out/pinned.txt" 2>&1
        "$bench" --benchmark_filter='RestingHumanoidBatchUnpinned/' > "$out/unpinned.txt" 2>&1
        return
    fi
    for run in $runs; do
        IFS=: read -r pool worlds calls <<< "$run"
        python_bench batch "$worlds" "$calls" 2 $([ "$pool" = unpinned ] && echo unpinned) > "$out/$pool-$worlds-$calls.txt" 2>&1
    done
}
batch_file() { if [ "$side" = cpp ]; then echo "$out/$1.txt"; else echo "$out/$1-$2-$3.txt"; fi; }
batch_line() { if [ "$side" = cpp ]; then echo "/$2/$3/"; else echo .; fi; }

: > "$out/shares"
for round in $(seq "$rounds"); do
    for i in $(seq "$n"); do single "$i" & done
    wait
    ceiling=0
    cpu=0
    for i in $(seq "$n"); do
        ceiling=$(awk -v a="$ceiling" -v b="$(counter "$out/single-$i.txt" steps_per_s)" 'BEGIN { print a + b }')
        cpu=$(awk -v a="$cpu" -v b="$(counter "$out/single-$i.txt" "$single_cpu")" -v n="$n" 'BEGIN { print a + b / n }')
    done
    batches
    printf 'round %s (load %s): ceiling %.0f steps/s, %.1f CPU us per step\n' "$round" "$(cut -d' ' -f1 /proc/loadavg)" \
        "$ceiling" "$cpu"
    for run in $runs; do
        IFS=: read -r pool worlds calls <<< "$run"
        file=$(batch_file "$pool" "$worlds" "$calls")
        line=$(batch_line "$pool" "$worlds" "$calls")
        rate=$(counter "$file" steps_per_s "$line")
        threads=$(counter "$file" threads "$line")
        in_steps=$([ "$side" = cpp ] && counter "$file" cpu_us_per_step "$line" || echo -)
        process=$(counter "$file" process_cpu_us_per_step "$line")
        busy=$(awk -v r="$rate" -v p="$process" -v t="$threads" 'BEGIN { printf "%.0f", 100 * r * p * 1e-6 / t }')
        printf '  %-8s %4s worlds %2s steps per call: %7.0f steps/s, %3s %% of the ceiling; CPU us per step %s in steps, %.1f process; busy %s %%\n' \
            "$pool" "$worlds" "$calls" "$rate" "$(share "$rate" "$ceiling")" "$in_steps" "$process" "$busy"
        echo "$pool $worlds $calls $(share "$rate" "$ceiling")" >> "$out/shares"
    done
done

echo "median share of the ceiling over $rounds rounds ($side, $n single-thread processes against pools of $threads threads):"
awk '{print $1, $2, $3}' "$out/shares" | sort -u -k1,1r -k2,2n -k3,3n | while read -r pool worlds calls; do
    echo "  $pool $worlds worlds $calls steps per call: $(awk -v p="$pool" -v w="$worlds" -v c="$calls" '$1 == p && $2 == w && $3 == c {print $4}' "$out/shares" | median) %"
done
