#!/usr/bin/env bash
# Checks that no folder of src/ includes a folder above it. The layers, from
# the bottom:
#
#   0  util                                   no Qt widgets, no namespace
#   1  shell, base                            the namespace; settings record and message box
#   2  shell/ui, tabs, custom, dnd            controls; they do not include each other
#   3  browse and the feature folders         navigation owner, tab controller, features
#   4  app                                    the main window assembles everything
#
# A file may include its own folder and any folder of a lower layer; the
# folders of layer 2 may not include one another. A folder not named here
# (a feature folder added later) counts as layer 3. main.cpp sits on top.
#
#   bash scripts/check-layers.sh        prints every upward include; exit 1 if any
set -euo pipefail
cd "$(dirname "$0")/.."

layer_of() {
  case "$1" in
    util) echo 0 ;;
    shell | base) echo 1 ;;
    shell/ui | tabs | custom | dnd) echo 2 ;;
    app) echo 4 ;;
    .) echo 5 ;;
    *) echo 3 ;;
  esac
}

bad=0
while IFS= read -r file; do
  rel=${file#src/}
  from=$(dirname "$rel")
  from_layer=$(layer_of "$from")
  while IFS= read -r line; do
    inc=${line#*\"}
    inc=${inc%%\"*}
    to=$(dirname "$inc")
    [ "$to" = "." ] && continue # a header beside the file
    [ -d "src/$to" ] || continue # not one of ours (a system or Qt header)
    [ "$to" = "$from" ] && continue
    to_layer=$(layer_of "$to")
    if [ "$to_layer" -gt "$from_layer" ] || { [ "$to_layer" -eq "$from_layer" ] && [ "$from_layer" -ne 3 ]; }; then
      echo "$file: $from (layer $from_layer) includes $inc (layer $to_layer)"
      bad=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find src -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [ "$bad" -ne 0 ]; then
  echo "check-layers: includes that go up a layer (see the table at the top of scripts/check-layers.sh)" >&2
  exit 1
fi
echo "check-layers: no upward include"
