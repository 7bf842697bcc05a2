#!/usr/bin/env bash
# Builds the browser version into build-web/: index.html, quartet.js,
# quartet.wasm and quartet.data (the assets and fonts, packed). Needs what
# tools/setup-web.sh installs. Serve the folder over http to play.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OUT=$ROOT/build-web
DEPS=$OUT/deps
JOBS=${JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}

for s in libsdl2 libsdl2-ttf freetype bullet sqlite3; do
  if [ ! -f "$DEPS/$s.done" ]; then
    echo "build-web: the source of $s is missing; run tools/setup-web.sh first" >&2
    exit 1
  fi
done
command -v emcmake >/dev/null || { echo "build-web: no emscripten; run tools/setup-web.sh first" >&2; exit 1; }
# emscripten's optimiser finds Debian's node modules only through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# SQLite ships as many sources; its own build joins them into one file.
if [ ! -f "$DEPS/sqlite3/sqlite3.c" ]; then
  echo "build-web: making the SQLite amalgamation"
  (cd "$DEPS/sqlite3" && ./configure -q >/dev/null && make -s sqlite3.c >/dev/null)
fi

# What the game reads at run time: its assets, and the font files the desktop
# finds through fontconfig.
STAGE=$OUT/stage/assets
rm -rf "$OUT/stage"
mkdir -p "$STAGE/fonts"
cp -r "$ROOT/assets/." "$STAGE/"
for f in /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
         /usr/share/fonts/truetype/wqy/wqy-microhei.ttc; do
  [ -f "$f" ] || { echo "build-web: missing font $f; run tools/setup-web.sh" >&2; exit 1; }
  cp "$f" "$STAGE/fonts/"
done

emcmake cmake -S "$ROOT/web" -B "$OUT/obj" -DCMAKE_BUILD_TYPE=Release \
  -DQUARTET_DEPS="$DEPS" -DQUARTET_ASSETS="$STAGE" >/dev/null
cmake --build "$OUT/obj" -j"$JOBS" -- -k

cp "$OUT/obj/quartet.html" "$OUT/index.html"
cp "$OUT/obj/quartet.js" "$OUT/obj/quartet.wasm" "$OUT/obj/quartet.data" "$OUT/"
# The page's own messages before the game runs come from the same string tables.
rm -rf "$OUT/text" && cp -r "$ROOT/assets/text" "$OUT/text"
for f in quartet.wasm quartet.data quartet.js index.html; do
  printf 'build-web: %-13s %8d KB, %8d KB gzipped\n' "$f" $(( $(stat -c %s "$OUT/$f") / 1024 )) \
    $(( $(gzip -9c "$OUT/$f" | wc -c) / 1024 ))
done
