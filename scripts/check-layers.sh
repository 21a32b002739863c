#!/usr/bin/env bash
# Fails when a source file includes a folder its layer may not reach: every layer includes only
# itself and the layers below it, the host reaches the component only through the registry, and a
# folder's internal/ headers serve that folder alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# folder                   what its files may include, besides the folder itself
layers=(
  "src/platform/text        "
  "src/platform/automation  platform/text"
  "src/platform/services    platform/text platform/automation"
  "src/platform/binding     platform/text platform/automation platform/services"
  "src/platform/timezone    platform/text platform/automation platform/services"
  "src/component            platform"
  "src/date                 platform component"
  "src/calendar             platform component"
  "src/library              platform component date calendar"
  "host/objects             platform"
  "host/state               platform host/objects"
  "host/pages               platform host/objects host/state"
  "host/jscript             platform host/objects host/state host/pages duktape"
  "host/vbscript            platform host/objects host/state host/pages"
  "host/http                platform host/objects host/state host/pages"
  "host/cli                 platform host"
)

own_prefix() {  # the include prefix of a folder: src/date -> date, host/pages -> host/pages
  case $1 in src/*) echo "${1#src/}" ;; *) echo "$1" ;; esac
}

failed=0
for row in "${layers[@]}"; do
  read -r folder allowed <<<"$row"
  [ -d "$folder" ] || continue
  allowed="$(own_prefix "$folder") $allowed"
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$rest")
    [[ $target == */* ]] || continue  # a header beside the file
    [[ $target == platform/export.h ]] && continue  # the export macro, under every layer
    ok=0
    for prefix in $allowed; do
      [[ $target == "$prefix"/* ]] && ok=1 && break
    done
    if ((!ok)); then
      echo "$file:$line: includes $target, which $folder may not reach"
      failed=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$folder" --include='*.h' --include='*.cc' || true)
done
# A folder's internal/ is private to it: only the folder's own files (and internal/ itself) include it.
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$rest")
  owner=${target%%/internal/*}
  own=$(own_prefix "$(dirname "$file")")
  own=${own%/internal}
  if [[ $own != "$owner" ]]; then
    echo "$file:$line: includes $target, which is private to $owner"
    failed=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]*/internal/' src host --include='*.h' --include='*.cc' || true)

((failed == 0)) && echo "layers: every include runs down, and no folder reaches into another's internal/"
exit "$failed"
