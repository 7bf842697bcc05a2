#!/bin/bash
# Peak resident memory of the game in a real window on a virtual X display
# (the menu by default), over several runs, and the median.
#   tools/measure_memory.sh [runs] [scene] [frames] [extra args...]   (build dir: $BUILD, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
scene=${2:-menu}
frames=${3:-300}
shift $(($# < 3 ? $# : 3))
bin=${BUILD:-build}/quartet
goal_mb=120
if [[ ! -x $bin ]]; then
  echo "no $bin; build first (or set BUILD=<build dir>)" >&2
  exit 2
fi
for n in "$runs" "$frames"; do
  if ! [[ $n =~ ^[1-9][0-9]*$ ]]; then
    echo "runs and frames must be positive numbers" >&2
    exit 2
  fi
done
# A throwaway preferences file, so the player's own are never touched.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

peaks=()
for ((i = 1; i <= runs; ++i)); do
  # time runs inside xvfb-run, so the figure is the game's own, not the X server's.
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" \
    /usr/bin/time -f "%M" -o "$tmp/peak" "$bin" --scene "$scene" --frames "$frames" --prefs "$tmp/prefs.db" "$@" \
    >/dev/null 2>&1 || true
  kb=$(tail -n 1 "$tmp/peak")
  if ! [[ $kb =~ ^[0-9]+$ ]]; then
    echo "run $i: no peak figure; /usr/bin/time wrote:" >&2
    cat "$tmp/peak" >&2
    exit 1
  fi
  echo "run $i: $((kb / 1000)) MB ($kb kB)"
  peaks+=("$kb")
done
median=$(printf '%s\n' "${peaks[@]}" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)}')
verdict="meets"
((median <= goal_mb * 1000)) || verdict="misses"
echo "median: $((median / 1000)) MB ($median kB) over $runs runs, scene $scene, $frames frames ($verdict the ${goal_mb} MB goal; nproc $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg))"
