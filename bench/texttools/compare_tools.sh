#!/usr/bin/env bash
# Compares tavrin-cli with the reference tools on the same files, in one run:
#   agreement of convert --phrases (and of plain convert) with opencc on real prose, both directions
#   convert --phrases s2t on real prose (8 copies, about 48 MB)  vs  opencc -c s2t.json
#   convert s2t on a 50 MB Chinese text   vs  opencc -c s2t.json
#   transcode gbk2utf8 on a 100 MB GBK file  vs  iconv -f GB18030 -t UTF-8
# Real prose: the roff sources of every Simplified Chinese manual page of Debian's manpages-zh, in path order.
# tavrin-cli flushes its output to disk before renaming it into place; "iconv+sync" does the same for iconv.
# Ends with a summary: agreement, whether transcode matches iconv byte for byte, and every ratio (median, min).
# usage: [RUNS=5] bench/texttools/compare_tools.sh [PATH/TO/tavrin-cli] [WORKDIR] [words]   (words: only the first two)
# Needs hyperfine, opencc, manpages-zh and iconv.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=$(realpath "${1:-build/src/app/tavrin-cli}")
work=${2:-$(mktemp -d)}
mkdir -p "$work"
cd "$work"
if [ ! -f prose.txt ]; then
  dpkg -L manpages-zh | grep '/zh_CN/.*\.gz$' | sort | while read -r f; do zcat "$f"; done > prose.txt
fi
[ -f prose8.txt ] || for i in 1 2 3 4 5 6 7 8; do cat prose.txt; done > prose8.txt
[ -f zh50.txt ] || python3 "$here/make_sample.py" zh50.txt 50
[ -f gbk100.txt ] || python3 "$here/make_sample.py" gbk100.txt 100 --gbk

opencc -c s2t.json -i prose.txt -o ref-s2t.txt
opencc -c t2s.json -i ref-s2t.txt -o ref-t2s.txt
"$cli" convert --phrases s2t < prose.txt > words-s2t.txt
"$cli" convert --phrases t2s < ref-s2t.txt > words-t2s.txt
"$cli" convert s2t < prose.txt > chars-s2t.txt
"$cli" convert t2s < ref-s2t.txt > chars-t2s.txt
python3 "$here/agreement.py" words-s2t.txt ref-s2t.txt "s2t words" | tee agreement.txt
python3 "$here/agreement.py" chars-s2t.txt ref-s2t.txt "s2t characters" | tee -a agreement.txt
python3 "$here/agreement.py" words-t2s.txt ref-t2s.txt "t2s words" | tee -a agreement.txt
python3 "$here/agreement.py" chars-t2s.txt ref-t2s.txt "t2s characters" | tee -a agreement.txt

runs=${RUNS:-5}
hyperfine --warmup 1 --runs "$runs" --export-json convert-words.json \
  -n tavrin-phrases "$cli convert --phrases s2t < prose8.txt > out-tavrin-words.txt" \
  -n opencc "opencc -c s2t.json -i prose8.txt -o out-opencc-words.txt"
hyperfine --warmup 1 --runs "$runs" --export-json convert.json \
  -n tavrin "$cli convert s2t < zh50.txt > out-tavrin.txt" \
  -n opencc "opencc -c s2t.json -i zh50.txt -o out-opencc.txt"
hyperfine --warmup 1 --runs "$runs" --export-json transcode.json \
  -n tavrin "$cli transcode gbk2utf8 gbk100.txt out-tavrin.utf8" \
  -n iconv "iconv -f GB18030 -t UTF-8 gbk100.txt > out-iconv.utf8" \
  -n iconv+sync "iconv -f GB18030 -t UTF-8 gbk100.txt > out-iconv.utf8 && sync out-iconv.utf8"
ls -l prose.txt prose8.txt zh50.txt gbk100.txt

# Same bytes as iconv's, apart from the charset names that transcode swaps on purpose.
if sed 's/[Gg][Bb]2312/utf-8/g; s/[Gg][Bb][Kk]/utf-8/g' out-iconv.utf8 | cmp -s - out-tavrin.utf8; then
  transcode_same=identical
else
  transcode_same=DIFFERENT
fi

echo
echo "== Summary (hyperfine, $runs runs each; load average: $(cut -d' ' -f1-3 /proc/loadavg))"
cat agreement.txt
echo "transcode gbk2utf8 output vs iconv (charset names swapped): $transcode_same"
python3 - convert-words.json convert.json transcode.json <<'PY'
import json, statistics, sys

def times(path):
    return {r["command"]: r["times"] for r in json.load(open(path))["results"]}

def line(label, ours, ref):
    fmt = lambda t: f"min {min(t):.3f} s / median {statistics.median(t):.3f} s / max {max(t):.3f} s"
    print(f"{label}: tavrin-cli {fmt(ours)}; reference {fmt(ref)}; "
          f"ratio {statistics.median(ref) / statistics.median(ours):.2f}x by median, "
          f"{min(ref) / min(ours):.2f}x by min")

w, c, t = (times(p) for p in sys.argv[1:4])
line("convert --phrases s2t, 48 MB prose, vs opencc -c s2t.json", w["tavrin-phrases"], w["opencc"])
line("convert s2t, 50 MB, vs opencc -c s2t.json", c["tavrin"], c["opencc"])
line("transcode gbk2utf8, 100 MB, vs iconv -f GB18030 -t UTF-8 + sync", t["tavrin"], t["iconv+sync"])
line("transcode gbk2utf8, 100 MB, vs iconv -f GB18030 -t UTF-8 (no sync)", t["tavrin"], t["iconv"])
PY
