#!/usr/bin/env bash
# tavrin-cli lint against DedeCMS's own PHP template parser on the same templates, in one hyperfine run.
# DedeCMS is not part of this project: give the folder of a DedeCMS tree (it needs include/dedetag.class.php)
# and a folder of templates (for example that tree's templets/). Nothing of it is copied or kept.
# usage: bench/dedecms/compare.sh DEDECMS_DIR TEMPLATES_DIR [PATH/TO/tavrin-cli]
# Needs hyperfine and php-cli.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 2 ]; then
  echo "usage: $0 DEDECMS_DIR TEMPLATES_DIR [PATH/TO/tavrin-cli]" >&2
  exit 2
fi
dedetag="$1/include/dedetag.class.php"
templates=$2
cli=${3:-$here/../../build/src/app/tavrin-cli}
[ -f "$dedetag" ] || { echo "$0: no DedeCMS parser at $dedetag (give the folder of a DedeCMS tree)" >&2; exit 2; }
[ -d "$templates" ] || { echo "$0: no templates folder at $templates" >&2; exit 2; }
command -v php > /dev/null || { echo "$0: php is missing (apt-get install php-cli)" >&2; exit 2; }
command -v hyperfine > /dev/null || { echo "$0: hyperfine is missing (apt-get install hyperfine)" >&2; exit 2; }
[ -x "$cli" ] || { echo "$0: no tavrin-cli at $cli (build it first)" >&2; exit 2; }

echo "templates: $(find "$templates" -type f \( -iname '*.htm' -o -iname '*.html' \) | wc -l) files," \
  "$(find "$templates" -type f \( -iname '*.htm' -o -iname '*.html' \) -print0 | du -ch --apparent-size --files0-from=- | tail -1 | cut -f1)"
php "$here/parse_with_dedecms.php" "$dedetag" "$templates"
# lint exits 1 when it finds errors; that is a result here, not a failure.
result=${TMPDIR:-/tmp}/tavrin-lint-vs-dedecms.json
hyperfine --warmup 2 --runs 20 -N --ignore-failure --export-json "$result" \
  -n "tavrin-cli lint" "$cli lint $templates" \
  -n "DedeCMS parser (php)" "php $here/parse_with_dedecms.php $dedetag $templates"
python3 - "$result" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["results"]
for r in runs:
    print(f'{r["command"]}: min {r["min"]*1000:.1f} ms, median {r["median"]*1000:.1f} ms, max {r["max"]*1000:.1f} ms')
print(f'median ratio (php / tavrin-cli): {runs[1]["median"] / runs[0]["median"]:.2f}')
PY
