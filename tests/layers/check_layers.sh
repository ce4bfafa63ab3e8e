#!/usr/bin/env bash
# Fails, naming file and line, when a file of the engine includes a folder of a higher layer.
# Usage: check_layers.sh [ENGINE_DIR]   (default: the qimlib folder of this tree)
set -euo pipefail
root="${1:-$(dirname "$0")/../../qimlib}"
layers="platform foundation frame geometry world3d objects2d importers presentation authoring"

cd "$root"
# Subfolders belong to their top folder's layer: the first component of a path names the layer.
grep -rHnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z0-9_]+/' -- $layers 2>/dev/null |
  awk -v layers="$layers" -v root="$root" '
    BEGIN { n = split(layers, names, " "); for (i = 1; i <= n; ++i) rank[names[i]] = i }
    {
      split($0, parts, ":"); file = parts[1]; line = parts[2]
      split(file, path, "/"); from = path[1]
      match($0, /"[a-z0-9_]+\//); to = substr($0, RSTART + 1, RLENGTH - 2)
      if ((from in rank) && (to in rank) && rank[to] > rank[from]) {
        printf "%s/%s:%s: %s includes %s, a higher layer\n", root, file, line, from, to
        bad = 1
      }
    }
    END {
      if (bad) exit 1
      print "layers: every include points down (" layers ")"
    }'
