#!/usr/bin/env bash
# Compares tavrin-cli with the reference tools on the same files, in one run:
#   convert s2t on a 50 MB Chinese text   vs  opencc -c s2t.json
#   transcode gbk2utf8 on a 100 MB GBK file  vs  iconv -f GB18030 -t UTF-8
# tavrin-cli flushes its output to disk before renaming it into place; "iconv+sync" does the same for iconv.
# usage: bench/texttools/compare_tools.sh [PATH/TO/tavrin-cli] [WORKDIR]
# Needs hyperfine, opencc and iconv.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=$(realpath "${1:-build/src/app/tavrin-cli}")
work=${2:-$(mktemp -d)}
mkdir -p "$work"
cd "$work"
[ -f zh50.txt ] || python3 "$here/make_sample.py" zh50.txt 50
[ -f gbk100.txt ] || python3 "$here/make_sample.py" gbk100.txt 100 --gbk
hyperfine --warmup 1 --runs 5 --export-markdown convert.md \
  -n tavrin "$cli convert s2t < zh50.txt > out-tavrin.txt" \
  -n opencc "opencc -c s2t.json -i zh50.txt -o out-opencc.txt"
hyperfine --warmup 1 --runs 5 --export-markdown transcode.md \
  -n tavrin "$cli transcode gbk2utf8 gbk100.txt out-tavrin.utf8" \
  -n iconv "iconv -f GB18030 -t UTF-8 gbk100.txt > out-iconv.utf8" \
  -n iconv+sync "iconv -f GB18030 -t UTF-8 gbk100.txt > out-iconv.utf8 && sync out-iconv.utf8"
ls -l zh50.txt gbk100.txt
