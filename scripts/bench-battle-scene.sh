#!/usr/bin/env bash
# The battle scene's frame time: logic, display lists and raster of map 0 on
# one core while the hero swings its sword chain at N common enemies (kind
# KIND, default the kke 0x23) spawned in a ring around it, for N = 0, 1, 6
# and 12; beside them the walk scene (the slope walk) and the walk with 20
# townspeople. Each scene runs twice, 100 and 400 frames; the difference of
# the two processes' CPU time (user + system) over 300 frames leaves out the
# start-up and the field's building. Every scene's short and long runs take
# turns with all the others', ROUNDS rounds (default 5), so a change in the
# machine's load touches them alike; the minimum and the median per frame
# are printed, then the cost of one enemy and of one townsperson over the
# scene without them (medians).
#   scripts/bench-battle-scene.sh [BUILD]   (BUILD defaults to build/)
#   scripts/bench-battle-scene.sh BUILD BASE  both builds, each run of BUILD
#     beside the same run of BASE, so that the machine's load touches them
#     alike; then the change of each median
#   KIND=0x59 scripts/bench-battle-scene.sh  a large kind instead
#   CORE=3 scripts/bench-battle-scene.sh  on core 3 (default the last core)
#   MEASURE=ir scripts/bench-battle-scene.sh  instructions instead of CPU time:
#     each run under valgrind's callgrind, one round (the count does not
#     depend on the machine's load), in millions per frame; valgrind hides
#     AVX-512, so the span loop counted is the AVX2 one
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
base=${2:-}
builds=("$build")
[ -n "$base" ] && builds+=("$base")
battle=$build/walks/battle.keys
slope=$build/walks/slope.keys
for b in "${builds[@]}"; do
  [ -x "$b/vosk" ] && [ -f "$battle" ] && [ -f "$slope" ] ||
    { echo "build $b/vosk and the sample disc first (./run builds both)" >&2; exit 2; }
done
kind=${KIND:-0x23}
measure=${MEASURE:-cpu}
case $measure in
  cpu) rounds=${ROUNDS:-5} ;;
  ir) rounds=${ROUNDS:-1}; command -v valgrind >/dev/null || { echo "MEASURE=ir needs valgrind" >&2; exit 2; } ;;
  *) echo "MEASURE is cpu or ir" >&2; exit 2 ;;
esac
host=$(mktemp -d)
trap 'rm -rf "$host"' EXIT
core=${CORE:-$(($(nproc) - 1))}

# N enemies on a ring of radius 45 around the hero's place at entry 0.
spawns() {
  awk -v n="$1" -v k="$kind" 'BEGIN {
    for (i = 0; i < n; i++) {
      a = 6.2831853 * i / n + 0.3
      printf "--spawn %s@%.2f,-0.16,%.2f\n", k, 70.56 + 45 * cos(a), 526.71 + 45 * sin(a)
    }
  }'
}
# 20 townspeople in a grid beside the slope walk.
npcs() {
  awk 'BEGIN {
    s = ""
    for (i = 0; i < 20; i++) s = s sprintf("%s145@%.1f,-0.16,%.1f", i ? ";" : "", 20 + 16 * (i % 5), 470 + 16 * int(i / 5))
    print "--npc"; print s
  }'
}

scenes=("battle 0" "battle 1" "battle 6" "battle 12" "walk" "walk+20 townspeople")
scene_args() {
  case $1 in
    battle\ *) echo "--replay"; echo "$battle"; spawns "${1#battle }" | tr ' ' '\n' ;;
    walk) echo "--replay"; echo "$slope" ;;
    walk+20*) echo "--replay"; echo "$slope"; npcs ;;
  esac
}

# The CPU time in seconds of one headless run of $1 frames with the options
# after it; with MEASURE=ir its instructions in thousands of millions (so
# the per-frame sums below come out in millions).
run_cpu() {
  if [ "$measure" = ir ]; then
    local frames=$1 out=$2/callgrind.out exe=$4
    shift 4
    valgrind --tool=callgrind --callgrind-out-file="$out" "$exe" --headless --frames "$frames" --host "$host" \
      --map 0 "$@" 2>&1 >/dev/null | awk '/Collected :/ { printf "%.6f\n", $NF / 1e9 }'
    rm -f "$out"
    return
  fi
  python3 - "$@" <<'EOF'
import resource, subprocess, sys
frames, host, core, vosk, *rest = sys.argv[1:]
subprocess.run(["taskset", "-c", core, vosk, "--headless", "--frames", frames, "--host", host, "--map", "0", *rest],
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{r.ru_utime + r.ru_stime:.6f}")
EOF
}

declare -A per_frame
for ((round = 0; round < rounds; round++)); do
  for scene in "${scenes[@]}"; do
    mapfile -t args < <(scene_args "$scene")
    for b in "${builds[@]}"; do
      short=$(run_cpu 100 "$host" "$core" "$b/vosk" "${args[@]}")
      long=$(run_cpu 400 "$host" "$core" "$b/vosk" "${args[@]}")
      per_frame[$b|$scene]+="$(awk -v a="$short" -v b="$long" 'BEGIN { printf "%.5f", (b - a) * 1000 / 300 }') "
    done
  done
done

median() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { printf "%.4f", v[int((NR + 1) / 2)] }'; }
minimum() { tr ' ' '\n' <<<"$1" | grep . | sort -n | head -1; }
unit=ms what="CPU time per frame on core $core"
[ "$measure" = ir ] && unit=M what="Instructions per frame (millions, M)"
declare -A med
report() {
  local b=$1
  echo "$what, $rounds rounds of 400 minus 100 frames, enemies of kind $kind, $b:"
  for scene in "${scenes[@]}"; do
    med[$b|$scene]=$(median "${per_frame[$b|$scene]}")
    printf '  %-22s %.3f %s minimum, %.3f median\n' "$scene:" "$(minimum "${per_frame[$b|$scene]}")" "$unit" \
      "${med[$b|$scene]}"
  done
  awk -v z="${med[$b|battle 0]}" -v a="${med[$b|battle 1]}" -v b="${med[$b|battle 6]}" -v c="${med[$b|battle 12]}" \
      -v w="${med[$b|walk]}" -v t="${med[$b|walk+20 townspeople]}" -v u="$unit" 'BEGIN {
    printf "  per enemy: %.3f %s (1), %.3f %s (6), %.3f %s (12)\n", a - z, u, (b - z) / 6, u, (c - z) / 12, u
    printf "  per townsperson: %.3f %s (20)\n", (t - w) / 20, u
  }'
}
for b in "${builds[@]}"; do report "$b"; done
if [ -n "$base" ]; then
  echo "Change of the medians, $build over $base:"
  for scene in "${scenes[@]}"; do
    awk -v n="${med[$build|$scene]}" -v o="${med[$base|$scene]}" -v s="$scene:" -v u="$unit" \
      'BEGIN { p = o > 0 ? 100 * (n - o) / o : 0; printf "  %-22s %+.3f %s (%+.1f%%)\n", s, n - o, u, p }'
  done
fi
