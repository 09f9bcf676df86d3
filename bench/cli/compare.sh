#!/usr/bin/env bash
# Start-up cost of tavrin-cli: four short verbs against a C program that prints one line and against opencc
# converting the same 20 bytes (convert --phrases is shown too, not held to the target), in rounds of
# hyperfine runs (RUNS in all, 300; ROUNDS, 5). Needs hyperfine, opencc and a C compiler.
# usage: bench/cli/compare.sh [PATH/TO/tavrin-cli] [WORKDIR]
set -euo pipefail

cli=${1:-build/src/app/tavrin-cli}
work=${2:-$(mktemp -d)}
runs=${RUNS:-300}
for tool in hyperfine opencc cc python3; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is needed" >&2; exit 2; }
done
[ -x "$cli" ] || { echo "compare.sh: no tavrin-cli at $cli (build it first)" >&2; exit 2; }
mkdir -p "$work"

# A copy in the work folder keeps its data folder (the tag library) there, not in the build tree.
cp "$cli" "$work/tavrin-cli"
printf 'int main(void) { return puts("hello") < 0; }\n' | sed '1i #include <stdio.h>' >"$work/hello.c"
cc -O2 -o "$work/hello" "$work/hello.c"
printf '简体转换测试!\n' >"$work/in20.txt"  # 20 bytes of UTF-8
[ "$(wc -c <"$work/in20.txt")" -eq 20 ]
cd "$work"
./tavrin-cli tags list >/dev/null  # creates the empty library once, outside the timing

# No shell between hyperfine and the programs: a shell's start would hide most of what is measured. Both
# converters read the same file. The runs are split into rounds, each timing every command in turn, so a
# change in the machine's load while the benchmark runs falls on all of them alike.
rounds=${ROUNDS:-5}
for round in $(seq "$rounds"); do
  hyperfine -N --warmup 10 --runs $(((runs + rounds - 1) / rounds)) --export-json "times-$round.json" \
    -n 'C program' './hello' \
    -n 'opencc s2t' 'opencc -c s2t.json -i in20.txt -o /dev/stdout' \
    -n 'password -l 8' './tavrin-cli password -l 8' \
    -n 'emit 单选框22' './tavrin-cli emit 单选框22' \
    -n 'convert s2t' './tavrin-cli convert s2t in20.txt' \
    -n 'convert --phrases' './tavrin-cli convert --phrases s2t in20.txt' \
    -n 'tags list' './tavrin-cli tags list' >/dev/null
done

python3 - times-*.json <<'PY'
import json, statistics, sys
results = {}
for path in sys.argv[1:]:
    for r in json.load(open(path))["results"]:
        results.setdefault(r["command"], []).extend(r["times"])
results = {name: sorted(t) for name, t in results.items()}
ms = lambda s: f"{s * 1000:7.2f}"
print(f"{'command':17} {'min ms':>7} {'median':>7} {'max':>7}")
for name, t in results.items():
    print(f"{name:17} {ms(t[0])} {ms(statistics.median(t))} {ms(t[-1])}")
c, o = results["C program"], results["opencc s2t"]
med = statistics.median
print()
print(f"{'verb':16} {'x C (median/min)':>17} {'x opencc (median/min)':>22}  target: <= 3x C, < opencc")
missed = 0
for name in ("password -l 8", "emit 单选框22", "convert s2t", "tags list"):
    t = results[name]
    vc, vo = med(t) / max(med(c), 1e-9), med(t) / max(med(o), 1e-9)
    ok = vc <= 3 and vo < 1
    missed += not ok
    print(f"{name:16} {vc:8.2f} / {t[0] / max(c[0], 1e-9):5.2f}   {vo:11.2f} / {t[0] / max(o[0], 1e-9):5.2f}     {'met' if ok else 'MISSED'}")
sys.exit(1 if missed else 0)
PY
