#!/usr/bin/env bash
# The walk scene's frame time: logic and drawing of map 0 while the hero walks
# the slope walk, in milliseconds per frame on one core (the goal is at most
# 4 ms). Two headless runs that differ by 300 frames, both ending while the
# hero walks; the difference of their frame-loop times over 300 leaves out
# the start-up and the field's building. Each length runs five times and the
# median counts.
#   scripts/bench-walk-scene.sh [BUILD]     (BUILD defaults to build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
vosk=$build/vosk
keys=$build/walks/slope.keys
[ -x "$vosk" ] && [ -f "$keys" ] || { echo "build $vosk and the sample disc first (./run builds both)" >&2; exit 2; }
host=$(mktemp -d)
trap 'rm -rf "$host"' EXIT
core=$(($(nproc) - 1))
median_ms() {
  local frames=$1 times=()
  for _ in 1 2 3 4 5; do
    times+=("$(taskset -c "$core" "$vosk" --headless --frames "$frames" --host "$host" --map 0 --replay "$keys" 2>/dev/null |
      sed -n 's/^frames: [0-9]* in \([0-9.]*\) ms.*/\1/p')")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}
short=$(median_ms 100)
long=$(median_ms 400)
awk -v a="$short" -v b="$long" 'BEGIN { printf "walk scene: %.3f ms per frame (100 frames %.1f ms, 400 frames %.1f ms)\n", (b - a) / 300, a, b }'
