#!/bin/sh
# Frame times in a window, one line per scene the binary lists: the windowed --report's
# frame_ms (engine frame plus present, without the pacing sleep).
#   bench/measure_window.sh BINARY [extra arguments, e.g. --quality high]
# Runs under xvfb-run at the phone's 540 x 960, 600 frames with --autoplay,
# on a fresh store each time; prints the load before and after.
set -eu
bin=${1:?usage: measure_window.sh BINARY [ARGS...]}
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
echo "load before: $(uptime)"
scenes=$("$bin" --list-scenes)
for scene in $scenes; do
  rm -f "$dir"/p.db*
  line=$(SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" "$bin" --scene "$scene" --autoplay \
         --frames 600 --report --prefs "$dir/p.db" "$@" 2>/dev/null | tail -n 1)
  ms=$(printf '%s' "$line" | python3 -c 'import json,sys; print(json.loads(sys.stdin.read()).get("frame_ms"))' 2>/dev/null || echo "(no report)")
  echo "$scene $ms"
done
echo "load after: $(uptime)"
