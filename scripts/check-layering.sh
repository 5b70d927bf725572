#!/usr/bin/env bash
# Checks that src/ is layered as the README's "Layout" says: a file includes only headers of its
# own folder or of folders below it. Prints every include that reaches up, with its file and line,
# and fails when there is one; also fails on a folder that has no place in the order.
#
#   bash scripts/check-layering.sh [SRC_FOLDER]
set -euo pipefail
src="${1:-$(cd "$(dirname "$0")/.." && pwd)/src}"
shown="${1:-src}"

# From the bottom up. A folder not listed belongs to the nearest listed folder above it in the
# tree (src/Platform/linux/ to Platform); main.cpp, at the top of src/, stands above them all.
layers=(
  Foundation
  Platform
  Core
  Audio
  Models
  Context
  Speech
  Modes
  History
  App
  Views/Kit
  Views/Recording
  Views/History
  Views/ModelLibrary
  Views/ModeEditor
  Views/Settings
  Views/Onboarding
  Views
)

cd "$src"
mapfile -d '' files < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
awk -v order="${layers[*]}" -v shown="${shown%/}" '
  function layer(folder,   f) {
    for (f = folder; f != ""; f = (f ~ /\// ? substr(f, 1, match(f, /\/[^\/]*$/) - 1) : "")) {
      if (f in rank) return f
    }
    return ""
  }
  BEGIN {
    count = split(order, names, " ")
    for (i = 1; i <= count; i++) rank[names[i]] = i
    failed = 0
  }
  FNR == 1 {
    file = substr(FILENAME, 3)
    folder = (file ~ /\// ? substr(file, 1, match(file, /\/[^\/]*$/) - 1) : "")
    own = (folder == "" ? "" : layer(folder))
    ownRank = (folder == "" ? count + 1 : rank[own])
    if (folder != "" && own == "") {
      printf "%s/%s: its folder %s has no place in the layering\n", shown, file, folder
      failed = 1
    }
  }
  /^[ \t]*#[ \t]*include[ \t]*"/ {
    included = $0
    sub(/^[^"]*"/, "", included)
    sub(/".*$/, "", included)
    if (included !~ /\//) next
    target = layer(substr(included, 1, match(included, /\/[^\/]*$/) - 1))
    if (target == "") next
    if (rank[target] > ownRank) {
      printf "%s/%s:%d: includes %s, but %s is above %s\n", shown, file, FNR, included, target,
             (own == "" ? "main.cpp" : own)
      failed = 1
    }
  }
  END { exit failed }
' "${files[@]}"
