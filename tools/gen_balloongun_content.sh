#!/usr/bin/env bash
# Builds tools/gen_balloongun_content.cpp into /tmp and writes the Balloon Gun's
# enemies and stages into assets/prefabs/balloongun/ (see the .cpp for what).
# Usage: tools/gen_balloongun_content.sh [OUT_DIR]   (default: that folder)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT="${1:-$ROOT/assets/prefabs/balloongun}"
BIN=$(mktemp /tmp/gen_balloongun_content.XXXXXX)
trap 'rm -f "$BIN"' EXIT

g++ -std=c++17 -O1 -Wall -Wextra -Werror -o "$BIN" "$ROOT/tools/gen_balloongun_content.cpp"
mkdir -p "$OUT/levels_element"
"$BIN" "$OUT"
