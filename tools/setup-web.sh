#!/usr/bin/env bash
# Installs what the browser build and its test need: Debian's emscripten and
# chromium, and the C sources of the libraries the game links (unpacked under
# build-web/deps, compiled by tools/build-web.sh). Idempotent: quiet and quick
# when everything is present.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

PACKAGES=(emscripten chromium dpkg-dev tcl gcc make cmake
  nlohmann-json3-dev libglm-dev libstb-dev fonts-dejavu-core fonts-wqy-microhei
  python3-fonttools python3-jieba brotli)
SOURCES=(libsdl2 libsdl2-ttf freetype bullet sqlite3)
DEPS=build-web/deps

# deb-src entries for the suites the machine already uses, taken from its own
# apt sources (same URIs, suites and keys), so nothing here names a host.
SRC_LIST=/etc/apt/sources.list.d/quartet-web-src.sources
add_deb_src() {
  [ -f "$SRC_LIST" ] && return 1
  local codename out=""
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  # deb822 files: copy each stanza of type deb whose suites belong to this release.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    [ "$f" = "$SRC_LIST" ] && continue
    out+=$(awk -v rel="$codename" '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && suites ~ ("(^| )" rel)) {
          printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", uris, suites, comps
          if (key != "") printf "Signed-By: %s\n", key
          printf "\n"
        }
        types = uris = suites = comps = key = ""
      }
      /^[ \t]*$/ { flush(); next }
      /^#/ { next }
      /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0 }
      /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
      /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
      /^Components:/ { sub(/^Components:[ \t]*/, ""); comps = $0 }
      /^Signed-By:/ { sub(/^Signed-By:[ \t]*/, ""); key = $0 }
      END { flush() }' "$f")$'\n'
  done
  # one-line sources.list files: turn "deb" lines of this release into "deb-src".
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    out+=$(awk -v rel="$codename" '$1 == "deb" {
        for (i = 2; i <= NF; i++) if ($i ~ ("^" rel)) { $1 = "deb-src"; print; break } }' "$f" |
      while read -r _ rest; do
        set -- $rest
        opts=""; if [[ "$1" == \[* ]]; then opts="$1"; shift; fi
        uri=$1; suite=$2; shift 2
        printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n\n" "$uri" "$suite" "$*"
      done)$'\n'
  done
  if [ -z "${out//[$'\n' ]/}" ]; then
    echo "setup-web: no apt source for release '$codename' to derive deb-src entries from" >&2
    exit 1
  fi
  printf '%s\n' "$out" | $SUDO tee "$SRC_LIST" >/dev/null
  return 0
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
need_src=()
for s in "${SOURCES[@]}"; do
  [ -f "$DEPS/$s.done" ] || need_src+=("$s")
done

updated=0
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup-web: installing ${missing[*]}"
  add_deb_src || true
  $SUDO apt-get update -qq
  updated=1
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# node and npm: the machine's own when it has them (Debian's npm conflicts with
# other builds of node), Debian's otherwise.
if ! command -v npm >/dev/null; then
  [ $updated -eq 1 ] || $SUDO apt-get update -qq
  updated=1
  $SUDO apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
fi

if [ ${#need_src[@]} -gt 0 ]; then
  if add_deb_src || [ $updated -eq 0 ]; then $SUDO apt-get update -qq; fi
  mkdir -p "$DEPS"
  for s in "${need_src[@]}"; do
    echo "setup-web: unpacking the source of $s"
    rm -rf "${DEPS:?}/$s"
    mkdir -p "$DEPS/$s.tmp"
    (cd "$DEPS/$s.tmp" && apt-get source -qq --only-source "$s" >/dev/null 2>&1) || {
      echo "setup-web: apt-get source $s failed" >&2; exit 1; }
    # keep the unpacked tree only, under a fixed name
    dir=$(find "$DEPS/$s.tmp" -mindepth 1 -maxdepth 1 -type d | head -n1)
    mv "$dir" "$DEPS/$s"
    rm -rf "$DEPS/$s.tmp"
    touch "$DEPS/$s.done"
  done
fi

# The browser test's npm packages (puppeteer-core only: the browser is Debian's).
if [ ! -d tests/web/node_modules/puppeteer-core ]; then
  echo "setup-web: installing the browser test's npm packages"
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
