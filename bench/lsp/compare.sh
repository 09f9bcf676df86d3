#!/usr/bin/env bash
# The language server against DedeCMS's own PHP parser on the same texts, in one run: the largest default
# template of a DedeCMS tree and a 1 MB template made of it. DedeCMS is not part of this project: give the
# folder of a DedeCMS tree (include/dedetag.class.php and templets/); nothing of it is copied or kept.
# usage: bench/lsp/compare.sh DEDECMS_DIR [PATH/TO/tavrin-cli]
# Needs php-cli and python3. RUNS (1000) sets the edits and the PHP runs on the largest template;
# PHP_RUNS_1MB (3) the PHP runs on the 1 MB one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { echo "usage: $0 DEDECMS_DIR [PATH/TO/tavrin-cli]" >&2; exit 2; }
dede=$1
cli=$(realpath "${2:-$here/../../build/src/app/tavrin-cli}")
dedetag=$dede/include/dedetag.class.php
[ -f "$dedetag" ] || { echo "$0: no DedeCMS parser at $dedetag" >&2; exit 2; }
[ -d "$dede/templets/default" ] || { echo "$0: no templets/default in $dede" >&2; exit 2; }
command -v php > /dev/null || { echo "$0: php is missing (apt-get install php-cli)" >&2; exit 2; }
[ -x "$cli" ] || { echo "$0: no tavrin-cli at $cli (build it first)" >&2; exit 2; }
runs=${RUNS:-1000}

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrin-lsp-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
largest=$(find "$dede/templets/default" -name '*.htm' -printf '%s %p\n' | sort -n | tail -1 | cut -d' ' -f2-)
cp "$largest" "$work/largest.htm"
python3 - "$largest" "$work/1mb.htm" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
out = b""
while len(out) < 1024 * 1024:
    out += data
open(sys.argv[2], "wb").write(out)
PY
echo "largest default template: $(basename "$largest"), $(stat -c %s "$largest") bytes; 1 MB template: $(stat -c %s "$work/1mb.htm") bytes"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

# DedeCMS's parser slows down more than linearly with the length (about 4.5 s for 1 MB): a few runs there.
php "$here/php_parse_time.php" "$dedetag" "$work/largest.htm" "$runs" > "$work/php-largest.json"
php "$here/php_parse_time.php" "$dedetag" "$work/1mb.htm" "${PHP_RUNS_1MB:-3}" > "$work/php-1mb.json"

python3 "$here/edit_bench.py" "$cli" --edits "$runs" --open-many "$dede/templets" \
  largest="$work/largest.htm" 1mb="$work/1mb.htm" > "$work/lsp.jsonl"

python3 - "$work" <<'PY'
import json, statistics, sys
work = sys.argv[1]
def st(v):
    s = sorted(v)
    return s[0], statistics.median(s), s[min(len(s) - 1, int(len(s) * 0.99))]
rows = [json.loads(l) for l in open(f"{work}/lsp.jsonl")]
for r in rows:
    if r["measure"] == "start_to_initialize_answer_ms":
        print(f'start to initialize answer: min {r["min"]:.2f} ms, median {r["median"]:.2f} ms, max {r["max"]:.2f} ms ({r["n"]} starts, process start included)')
    elif r["measure"] == "version_start_ms":
        print(f'  reference, tavrin-cli --version start to exit: min {r["min"]:.2f} ms, median {r["median"]:.2f} ms, max {r["max"]:.2f} ms')
    elif r["measure"] == "pipe_round_trip_us":
        print(f'pipe round trip with no work (what the harness adds): min {r["min"]:.1f} us, median {r["median"]:.1f} us, p99 {r["p99"]:.1f} us')
    elif r["measure"] == "rss_open_templates":
        print(f'RSS with {r["templates"]} open templates ({r["template_bytes"]/1024:.0f} KB of text): {r["rss_kb"]/1024:.1f} MB (idle {r["rss_idle_kb"]/1024:.1f} MB)')
for r in rows:
    if r["measure"] != "edit":
        continue
    php_times = json.load(open(f'{work}/php-{r["template"]}.json'))
    php = st(php_times)
    s, c = r["server_parse_and_check_us"], r["client_edit_to_diagnostics_us"]
    print(f'{r["template"]} ({r["bytes"]} bytes), {s["n"]} edits:')
    print(f'  DedeCMS parser (php, inside PHP, {len(php_times)} runs): min {php[0]:.1f} us, median {php[1]:.1f} us, p99 {php[2]:.1f} us')
    print(f'  tavrin parse and check (inside the server): min {s["min"]:.1f} us, median {s["median"]:.1f} us, p99 {s["p99"]:.1f} us')
    print(f'  median ratio php / tavrin: {php[1] / s["median"]:.1f}x')
    print(f'  edit to diagnostics as the client sees it: min {c["min"]:.1f} us, median {c["median"]:.1f} us, p99 {c["p99"]:.1f} us')
PY
