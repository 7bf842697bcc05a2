#!/usr/bin/env bash
# Rebuilds the level-data fixtures in tests/core/level_fixtures/ with Mono's
# own binary formatter (a tool only; the build and the tests never need it).
#   apt-get install -y mono-mcs mono-runtime libmono-system-runtime-serialization4.0-cil
# The program is compiled as "Assembly-CSharp" so the stream names that library.
# `tools/level_fixtures/make_fixtures.sh read FILE` deserializes FILE with Mono instead.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d /tmp/level_fixtures.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

mcs -nologo -out:"$WORK/Assembly-CSharp.exe" "$ROOT/tools/level_fixtures/LevelFixtures.cs"
if [ "${1:-}" = "read" ]; then
  mono "$WORK/Assembly-CSharp.exe" read "$2"
else
  mono "$WORK/Assembly-CSharp.exe" write "$ROOT/tests/core/level_fixtures"
fi
