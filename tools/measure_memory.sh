#!/bin/bash
# Peak resident memory (maximum RSS) of the game in a real window on a virtual
# X display, the menu by default, over several runs, and the median.
#   tools/measure_memory.sh [runs] [scene] [frames] [extra game args...]
#   tools/measure_memory.sh --floor [runs] [frames]
# --floor measures tools/memory_floor instead: bare SDL + GL drawing one
# triangle, straight to the window and (as the game draws) through a
# screen-sized offscreen target. Build dir: $BUILD, default build.
set -euo pipefail
cd "$(dirname "$0")/.."
floor=0
if [[ ${1:-} == --floor ]]; then
  floor=1
  shift
fi
runs=${1:-3}
if [[ $floor == 1 ]]; then
  frames=${2:-300}
  shift $#
else
  scene=${2:-menu}
  frames=${3:-300}
  shift $(($# < 3 ? $# : 3))
fi
bin=${BUILD:-build}/quartet
[[ $floor == 1 ]] && bin=${BUILD:-build}/tools/memory_floor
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

# One run's peak in kB; time runs inside xvfb-run, so the figure is the
# program's own, not the X server's.
peak() {
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/time -f "%M" -o "$tmp/peak" "$@" \
    >/dev/null 2>&1 || true
  local kb
  kb=$(tail -n 1 "$tmp/peak")
  if ! [[ $kb =~ ^[0-9]+$ ]]; then
    echo "no peak figure; /usr/bin/time wrote:" >&2
    cat "$tmp/peak" >&2
    exit 1
  fi
  echo "$kb"
}

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

if [[ $floor == 1 ]]; then
  for mode in window offscreen; do
    peaks=()
    for ((i = 1; i <= runs; ++i)); do
      if [[ $mode == window ]]; then kb=$(peak "$bin" "$frames"); else kb=$(peak "$bin" "$frames" offscreen); fi
      echo "floor $mode run $i: $((kb / 1000)) MB ($kb kB)"
      peaks+=("$kb")
    done
    m=$(median "${peaks[@]}")
    echo "floor $mode median: $((m / 1000)) MB ($m kB) over $runs runs, $frames frames (nproc $(nproc), load $(load))"
  done
  exit 0
fi

peaks=()
for ((i = 1; i <= runs; ++i)); do
  kb=$(peak "$bin" --scene "$scene" --frames "$frames" --prefs "$tmp/prefs.db" "$@")
  echo "run $i: $((kb / 1000)) MB ($kb kB)"
  peaks+=("$kb")
done
m=$(median "${peaks[@]}")
# The menu draws no 3D scene: its goal is lower than the games'.
goal_mb=140
[[ $scene == menu ]] && goal_mb=105
verdict="meets"
((m <= goal_mb * 1000)) || verdict="misses"
echo "median: $((m / 1000)) MB ($m kB) over $runs runs, scene $scene, $frames frames ($verdict the ${goal_mb} MB goal; nproc $(nproc), load $(load))"
