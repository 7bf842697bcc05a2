#!/usr/bin/env bash
# Builds tools/gen_level_data.cpp with the level writer into /tmp and writes
# the sample level files into assets/data/ (level_1.bytes … level_3.bytes).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT="$ROOT/assets/data"
BIN=$(mktemp /tmp/gen_level_data.XXXXXX)
trap 'rm -f "$BIN"' EXIT

g++ -std=c++20 -O1 -Wall -Wextra -Werror -I "$ROOT/src" -o "$BIN" "$ROOT/tools/gen_level_data.cpp" \
  "$ROOT/src/core/LevelDataMngrCodec.cpp" "$ROOT"/src/platform/nrbf/*.cpp
mkdir -p "$OUT"
"$BIN" "$OUT"
