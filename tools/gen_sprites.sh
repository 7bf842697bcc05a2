#!/usr/bin/env bash
# Builds tools/gen_sprites.cpp into /tmp and draws every sprite into assets/sprites/.
# Usage: tools/gen_sprites.sh [OUT_DIR [SHEET.png]]   (default OUT_DIR: assets/sprites; the
# optional contact sheet is for checking by eye)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT="${1:-$ROOT/assets/sprites}"
shift || true
BIN=$(mktemp /tmp/gen_sprites.XXXXXX)
trap 'rm -f "$BIN"' EXIT

g++ -std=c++17 -O2 -Wall -Wextra -Werror -o "$BIN" "$ROOT/tools/gen_sprites.cpp" -lstb
mkdir -p "$OUT"
"$BIN" "$OUT" "$@"
