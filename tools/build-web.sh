#!/usr/bin/env bash
# Builds the browser version into build-web/: index.html, quartet.js,
# quartet.wasm and quartet.data (the assets and fonts, packed), the web app
# manifest, its icons and the offline service worker, each served file beside
# its precompressed .gz and .br. Needs what tools/setup-web.sh installs.
# Serve the folder with tools/serve.py to play.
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
rm -rf "$STAGE/icons"  # served beside the page, not packed
# Fonts are most of the download: each face keeps the characters the game's
# texts use, and what a player may type in a name: the Latin, Greek and
# Cyrillic letters (DejaVu) and the 3,500 commonest simplified Chinese
# characters (the CJK face); anything else shows the fallback box. Each is
# kept under the file name the game opens (FreeType reads a face by content).
CJK=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
for f in /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$CJK"; do
  [ -f "$f" ] || { echo "build-web: missing font $f; run tools/setup-web.sh" >&2; exit 1; }
done
/usr/bin/python3 "$ROOT/tools/web/font_chars.py" "$ROOT" 3500 > "$OUT/stage/chars.txt"
subset() {
  /usr/bin/python3 -m fontTools.subset "$@" --text-file="$OUT/stage/chars.txt" --notdef-outline \
    --layout-features='*' 2>&1 | { grep -v "FFTM NOT subset" || true; }
}
for f in DejaVuSans DejaVuSans-Bold; do
  subset "/usr/share/fonts/truetype/dejavu/$f.ttf" --output-file="$STAGE/fonts/$f.ttf" \
    --unicodes='U+0020-024F,U+0370-03FF,U+0400-052F,U+1E00-1EFF,U+2000-206F,U+20A0-20CF,U+2100-21FF,U+2190-21FF'
done
subset "$CJK" --font-number=0 --output-file="$STAGE/fonts/wqy-microhei.ttc" --no-hinting --layout-features=''

emcmake cmake -S "$ROOT/web" -B "$OUT/obj" -DCMAKE_BUILD_TYPE=Release \
  -DQUARTET_DEPS="$DEPS" -DQUARTET_ASSETS="$STAGE" >/dev/null
cmake --build "$OUT/obj" -j"$JOBS" -- -k

cp "$OUT/obj/quartet.js" "$OUT/obj/quartet.wasm" "$OUT/obj/quartet.data" "$OUT/"
sed "s/__QUARTET_DATA_BYTES__/$(stat -c %s "$OUT/quartet.data")/" "$OUT/obj/quartet.html" > "$OUT/index.html"
cp "$ROOT/web/manifest.webmanifest" "$OUT/"
rm -rf "$OUT/icons"
mkdir -p "$OUT/icons"
for n in 32 192 512; do
  if [ -f "$ROOT/assets/icons/quartet-$n.png" ]; then cp "$ROOT/assets/icons/quartet-$n.png" "$OUT/icons/"
  else echo "build-web: no assets/icons/quartet-$n.png: the page cannot be installed" >&2; fi
done
# The page's own messages before the game runs come from the same string tables.
rm -rf "$OUT/text" && cp -r "$ROOT/assets/text" "$OUT/text"
# The offline copy: every served file under a name that changes with any of
# them, so a new build replaces the whole cache at once.
SERVED=(index.html quartet.js quartet.wasm quartet.data manifest.webmanifest)
for f in "$OUT"/icons/*.png; do [ -f "$f" ] && SERVED+=("icons/$(basename "$f")"); done
for f in "$OUT"/text/*.json; do SERVED+=("text/$(basename "$f")"); done
VERSION=$(cd "$OUT" && cat "${SERVED[@]}" | sha256sum | cut -c1-16)
FILES=$(printf '"./",'; printf '"%s",' "${SERVED[@]}")
sed -e "s/__QUARTET_VERSION__/$VERSION/" -e "s|__QUARTET_FILES__|[${FILES%,}]|" "$ROOT/web/sw.js" > "$OUT/sw.js"
SERVED+=(sw.js)
# Precompressed beside each file, for tools/serve.py to send as they are.
for f in "${SERVED[@]}"; do
  gzip -9 -n -c "$OUT/$f" > "$OUT/$f.gz"
  brotli -q 11 -f -o "$OUT/$f.br" "$OUT/$f"
done
for f in "${SERVED[@]}"; do
  printf 'build-web: %-22s %8d KB, %6d KB gzipped, %6d KB brotli\n' "$f" $(( $(stat -c %s "$OUT/$f") / 1024 )) \
    $(( $(stat -c %s "$OUT/$f.gz") / 1024 )) $(( $(stat -c %s "$OUT/$f.br") / 1024 ))
done
