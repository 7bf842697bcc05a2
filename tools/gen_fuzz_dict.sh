#!/usr/bin/env bash
# Writes fuzz/content.dict: the loader's keys, every registered component type
# and every content field name, as libFuzzer dictionary entries.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-fuzz/content.dict}
{
  echo "# Component types, field names and the loader's own keys (tools/gen_fuzz_dict.sh)."
  for k in name tag layer active position rotation scale rect anchorMin anchorMax pivot sizeDelta \
           anchoredPosition components children template overrides type enabled addComponents objects; do
    echo "\"$k\""
  done
  grep -rhoE 'REGISTER_COMPONENT\([A-Za-z_]+\)' src | sed -E 's/REGISTER_COMPONENT\((.*)\)/"\1"/' | sort -u
  # A leading "_" is not part of the content name (ComponentRegistry.h).
  grep -rhoE 't\.field\("[A-Za-z_]+"' src | sed 's/t.field(//; s/^"_/"/' | sort -u
} | awk '/^#/ { print; next } { printf "kw%d=%s\n", ++n, $0 }' > "$out"
