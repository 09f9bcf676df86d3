#!/usr/bin/env bash
# Lists the include edges between the top-level folders of src/ and fails on any edge that the layer
# table of docs/ARCHITECTURE.md does not allow. The table in that file is the only list of allowed edges.
# usage: tools/check_layers.sh [SOURCE_ROOT]   (defaults to the repository this script lives in)
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
doc="$root/docs/ARCHITECTURE.md"
src="$root/src"
[[ -f $doc ]] || { echo "check_layers: $doc is missing" >&2; exit 2; }

# The table: the rows after the header "| Folder | May include |" up to the first line that is no row.
allowed=$(awk '
    /^\| *Folder *\| *May include *\|/ { inside = 1; next }
    inside && /^\|[ -]*\|/ && !/[a-z]/ { next }
    inside && /^\|/ {
        gsub(/`/, ""); split($0, cell, "|")
        from = cell[2]; gsub(/ /, "", from)
        n = split(cell[3], to, ",")
        for (i = 1; i <= n; ++i) { t = to[i]; gsub(/ /, "", t); if (t != "" && t != "-" && t != "—") print from " " t }
        print from " " from
        next
    }
    inside { exit }
' "$doc")
[[ -n $allowed ]] || { echo "check_layers: no layer table found in $doc" >&2; exit 2; }

folders=$(find "$src" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
known=$(awk '{ print $1 }' <<<"$allowed" | sort -u)
status=0
for f in $folders; do
    if ! grep -qx "$f" <<<"$known"; then
        echo "src/$f: not in the layer table of docs/ARCHITECTURE.md"
        status=1
    fi
done

# Every quoted include whose first path part is a top-level folder of src/: "from to file:line".
edges=$(cd "$src" && grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[A-Za-z0-9_]+/' \
    --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' --include='*.in' . |
    sed -E 's|^\./([^/]+)/([^:]*):([0-9]+):.*"([A-Za-z0-9_]+)/$|\1 \4 \1/\2:\3|' |
    awk -v folders="$folders" 'BEGIN { n = split(folders, f, "\n"); for (i = 1; i <= n; ++i) top[f[i]] = 1 }
        ($2 in top) && $1 != $2' | sort -k1,1 -k2,2 -k3,3V)

echo "Include edges between the folders of src/ (count, an example):"
while read -r from to; do
    [[ -n $from ]] || continue
    lines=$(awk -v a="$from" -v b="$to" '$1 == a && $2 == b { print $3 }' <<<"$edges")
    count=$(wc -l <<<"$lines")
    first=$(head -n1 <<<"$lines")
    if grep -qx "$from $to" <<<"$allowed"; then
        printf '  %-10s -> %-10s %4d  %s\n' "$from" "$to" "$count" "$first"
    else
        printf '  %-10s -> %-10s %4d  NOT ALLOWED:\n' "$from" "$to" "$count"
        sed 's/^/      /' <<<"$lines"
        status=1
    fi
done < <(awk '{ print $1, $2 }' <<<"$edges" | sort -u)

# Settings files are read and written only through the settings layer (src/settings/), which declares,
# checks and stores every value: no other folder includes the INI reader.
ini_users=$(cd "$src" && grep -rlE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"text/ini_file\.h"' \
    --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' . | grep -vE '^\./(settings|text)/' || true)
if [[ -n $ini_users ]]; then
    echo "Settings are read through src/settings/, never with the INI reader directly:"
    sed 's|^\./|      src/|' <<<"$ini_users"
    status=1
fi

if ((status)); then
    echo "check_layers: edges above are not in the table of docs/ARCHITECTURE.md (a folder includes only folders below it)"
else
    echo "check_layers: every edge is allowed"
fi
exit $status
