#!/usr/bin/env bash
# The ceiling a batch of worlds on N threads can reach: N single-thread
# processes of the resting-humanoid step run at once, their steps per second
# summed; then the 1,024-world batch on the shared pool, in the same run, as
# a share of that ceiling. Both run the same resting world.
#
# usage: bench/process_ceiling.sh [build dir=build] [N=number of CPUs]
set -euo pipefail
build=${1:-build}
n=${2:-$(nproc)}
bench="$build/bench/contact_bench"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# steps_per_s=26.2k/s -> 26200
rate() { sed -n 's/.*steps_per_s=\([0-9.]*\)\([kM]\?\)\/s.*/\1 \2/p' "$1" | awk '{m = $2 == "k" ? 1e3 : ($2 == "M" ? 1e6 : 1); printf "%.0f\n", $1 * m}'; }

for i in $(seq "$n"); do
    "$bench" --benchmark_filter='RestingHumanoidSingle' --benchmark_min_time=2 > "$out/single-$i.txt" 2>&1 &
done
wait
ceiling=0
for i in $(seq "$n"); do ceiling=$((ceiling + $(rate "$out/single-$i.txt"))); done

"$bench" --benchmark_filter='RestingHumanoidBatch' > "$out/batch.txt" 2>&1
batch=$(rate "$out/batch.txt")
threads=$(sed -n 's/.*threads=\([0-9]*\).*/\1/p' "$out/batch.txt")

echo "$n single-thread processes: $ceiling steps/s in all"
echo "1024-world batch on $threads threads: $batch steps/s, $((100 * batch / ceiling)) % of the ceiling"
