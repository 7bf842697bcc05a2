#!/bin/bash
# Time from process start to the first drawn frame of a scene (the menu by
# default), in a real window on a virtual X display. Runs the game several
# times and reports each run and the median.
#   tools/measure_startup.sh [runs] [scene]      (build dir: $BUILD, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
scene=${2:-menu}
bin=${BUILD:-build}/quartet
goal_ms=120
if [[ ! -x $bin ]]; then
  echo "no $bin; build first (or set BUILD=<build dir>)" >&2
  exit 2
fi
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
  echo "runs must be a positive number" >&2
  exit 2
fi
# A throwaway preferences file, so the player's own are never touched.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

times=()
for ((i = 1; i <= runs; ++i)); do
  out=$(QUARTET_TIMING=1 SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$bin" --scene "$scene" --frames 1 --prefs "$tmp/prefs.db" 2>&1) || true
  ms=$(sed -n 's/^first frame drawn after \([0-9]*\) ms$/\1/p' <<<"$out" | head -n 1)
  if [[ -z $ms ]]; then
    echo "run $i: no timing line; the output was:" >&2
    echo "$out" >&2
    exit 1
  fi
  echo "run $i: $ms ms"
  times+=("$ms")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}')
verdict="meets"
awk -v m="$median" -v g="$goal_ms" 'BEGIN {exit !(m < g)}' || verdict="misses"
echo "median: $median ms over $runs runs ($verdict the ${goal_ms} ms goal; nproc $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg))"
