#!/bin/sh
# The frame against its floors, repeated, with the ratios of the medians:
# engine (default, without the HUD) over the fair floor, in wall time, in CPU
# time of all threads (the software rasteriser's too) and of the calling
# thread alone (where the engine's own work runs).
#   bench/fair_floor.sh BENCH_BINARY [REPETITIONS]
# Runs under xvfb-run (the GL benchmarks need a display); prints the load
# before and after.
set -eu
bin=${1:?usage: fair_floor.sh BENCH_BINARY [REPETITIONS]}
reps=${2:-5}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
echo "load before: $(uptime)"
xvfb-run -a -s "-screen 0 1280x1024x24" "$bin" \
  --benchmark_filter='BM_Frame(EngineDefault|EngineNoHud|FairFloor)(Scaled)?/|BM_BareGlLoop500/msaa:0' \
  --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1
echo "load after: $(uptime)"
python3 - "$out" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
med = {r["run_name"].replace("/real_time", ""): r for r in runs if r.get("aggregate_name") == "median"}
med = {(k.split("/")[0] if "Scaled" not in k else k): r for k, r in med.items()}
def row(name):
    r = med[name]
    return r["real_time"], r.get("allThreadsCpuMs", float("nan")), r["cpu_time"]
print("note: the fair floor replays the engine's 3D frame only; it draws no HUD, so the default")
print("      frame's ratio counts the HUD's 70 quads in full (the no-HUD ratio compares like with like)")
print("%-26s %10s %16s %14s" % ("benchmark (median)", "wall ms", "allThreadsCpuMs", "thread CPU ms"))
for n in ("BM_FrameEngineDefault", "BM_FrameEngineNoHud", "BM_FrameFairFloor", "BM_BareGlLoop500"):
    if n in med:
        w, c, t = row(n)
        print("%-26s %10.2f %16.2f %14.2f" % (n, w, c, t))
if "BM_FrameFairFloor" in med:
    fw, fc, ft = row("BM_FrameFairFloor")
    for n in ("BM_FrameEngineDefault", "BM_FrameEngineNoHud"):
        if n in med:
            w, c, t = row(n)
            print("%s / fair floor: wall %.3fx, allThreadsCpuMs %.3fx, thread CPU %.3fx" % (n, w / fw, c / fc, t / ft))
for size in (250, 500, 1000, 2000, 4000):
    floor = "BM_FrameFairFloorScaled/objects:%d" % size
    if floor not in med:
        continue
    fw, fc, ft = row(floor)
    for n in ("BM_FrameEngineDefaultScaled", "BM_FrameEngineNoHudScaled"):
        key = "%s/objects:%d" % (n, size)
        if key in med:
            w, c, t = row(key)
            print("%s / fair floor: wall %.3fx, allThreadsCpuMs %.3fx, thread CPU %.3fx" % (key, w / fw, c / fc, t / ft))
PY
