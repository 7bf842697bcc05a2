#!/usr/bin/env bash
# Builds tools/gen_nogravity_levels.cpp into /tmp and writes the eight no-gravity race
# courses into assets/nogravityrace/prefabs/ (level_0.json … level_7.json).
# Usage: tools/gen_nogravity_levels.sh [OUT_DIR]   (default: that folder)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT="${1:-$ROOT/assets/nogravityrace/prefabs}"
BIN=$(mktemp /tmp/gen_nogravity_levels.XXXXXX)
trap 'rm -f "$BIN"' EXIT

g++ -std=c++17 -O1 -Wall -Wextra -Werror -o "$BIN" "$ROOT/tools/gen_nogravity_levels.cpp"
mkdir -p "$OUT"
"$BIN" "$OUT"
