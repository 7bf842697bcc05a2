#!/usr/bin/env bash
# Builds tools/gen_balloonrace_content.cpp into /tmp and writes the balloon race's runner
# figure (assets/prefabs/balloon_race/runner.json) and its five courses
# (assets/balloon_race/prefabs/level_0.json … level_4.json), and the extra stretches of
# later loops (section_0.json … section_2.json).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=$(mktemp /tmp/gen_balloonrace_content.XXXXXX)
trap 'rm -f "$BIN"' EXIT

g++ -std=c++17 -O1 -Wall -Wextra -Werror -o "$BIN" "$ROOT/tools/gen_balloonrace_content.cpp"
mkdir -p "$ROOT/assets/prefabs/balloon_race" "$ROOT/assets/balloon_race/prefabs"
"$BIN" "$ROOT/assets"
