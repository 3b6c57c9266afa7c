#!/usr/bin/env bash
# Fails when a source file includes a header of a higher layer.
# Usage: scripts/check-includes.sh [ROOT] (default: the repository). The layer
# order is ROOT/cmake/layers.txt; every .h and .cpp under a listed folder is
# checked, and each upward include is printed as file:line: include.
set -eu
root=${1:-$(dirname "$0")/..}
layers=$root/cmake/layers.txt
[ -f "$layers" ] || { echo "check-includes: no layer list at $layers" >&2; exit 2; }

folders=$(grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' "$layers" | awk '{print $1}')
cd "$root"
existing=()
for f in $folders; do [ -d "$f" ] && existing+=("$f"); done
[ ${#existing[@]} -gt 0 ] || exit 0

find "${existing[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
  xargs -0 grep -H -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null |
  awk -v list="$(printf '%s\n' $folders)" '
    BEGIN { n = split(list, order, "\n"); for (i = 1; i <= n; i++) if (order[i] != "") rank[order[i]] = i }
    # The rank of the longest listed folder holding path, 0 for none.
    function layer(path,   best, bestLen, f) {
      best = 0; bestLen = 0
      for (f in rank) if (index(path, f "/") == 1 && length(f) > bestLen) { best = rank[f]; bestLen = length(f) }
      return best
    }
    function folder(r,   f) { for (f in rank) if (rank[f] == r) return f; return "" }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
      header = rest; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
      from = layer(file); to = layer(header)
      if (from && to > from) {
        printf "%s:%s: includes \"%s\" from %s/, which is above %s/\n", file, line, header, folder(to), folder(from)
        bad++
      }
    }
    END { if (bad) { printf "%d upward include(s)\n", bad; exit 1 } }'
