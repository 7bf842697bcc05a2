#!/usr/bin/env bash
# Builds tools/gen_goshopping_content.cpp into /tmp and writes the garbage truck's
# content into assets/goshopping/ (materials, the worker, truck, bridge and the five streets).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=$(mktemp /tmp/gen_goshopping_content.XXXXXX)
trap 'rm -f "$BIN"' EXIT

g++ -std=c++17 -O1 -Wall -Wextra -Werror -o "$BIN" "$ROOT/tools/gen_goshopping_content.cpp"
mkdir -p "$ROOT/assets/goshopping/prefabs" "$ROOT/assets/goshopping/materials"
"$BIN" "$ROOT/assets/goshopping"
