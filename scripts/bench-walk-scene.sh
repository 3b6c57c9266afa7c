#!/usr/bin/env bash
# The walk scene's frame time: logic and drawing of map 0 while the hero walks
# the slope walk, in milliseconds per frame on one core (the goal is at most
# 2 ms). Two headless runs that differ by 300 frames, both ending while the
# hero walks; the difference of their frame-loop times over 300 leaves out
# the start-up and the field's building. The short and long runs take turns,
# five pairs, so that a change in the machine's load touches both lengths
# alike; the minimum and the median of the pairs' differences are printed.
#   scripts/bench-walk-scene.sh [BUILD] [VOSK-OPTIONS...]   (BUILD defaults to build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
vosk=$build/vosk
keys=$build/walks/slope.keys
[ -x "$vosk" ] && [ -f "$keys" ] || { echo "build $vosk and the sample disc first (./run builds both)" >&2; exit 2; }
host=$(mktemp -d)
trap 'rm -rf "$host"' EXIT
core=$(($(nproc) - 1))
run_ms() {
  taskset -c "$core" "$vosk" --headless --frames "$1" --host "$host" --map 0 --replay "$keys" "${@:2}" 2>/dev/null |
    sed -n 's/^frames: [0-9]* in \([0-9.]*\) ms.*/\1/p'
}
per_frame=()
for _ in 1 2 3 4 5; do
  short=$(run_ms 100 "$@")
  long=$(run_ms 400 "$@")
  per_frame+=("$(awk -v a="$short" -v b="$long" 'BEGIN { printf "%.4f", (b - a) / 300 }')")
done
printf '%s\n' "${per_frame[@]}" | sort -n |
  awk '{ v[NR] = $1 } END { printf "walk scene: %.3f ms per frame minimum, %.3f median (of %d short and long pairs)\n", v[1], v[int((NR + 1) / 2)], NR }'
