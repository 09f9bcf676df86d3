#!/usr/bin/env python3
"""Whole-site conversion against iconv over the same bytes, in one run.

  dump: tavrin-cli site convert on an empty site with a generated GBK mysqldump of SIZE_MB (default 1024)
        vs  iconv -f GBK -t UTF-8 of the same file, then sync
  site: tavrin-cli site convert on a generated GBK site of FILES files (default 10000)
        vs  iconv -f GBK -t UTF-8 of the text files' bytes in one stream (xargs cat | iconv), then an fsync
            of that one output file
        vs  blind_convert.c (built here with cc -O2) over a copy of the site made before the clock starts:
            for each text file open, read, iconv(3), write a new file beside it, rename it over the old
            one, then a syncfs of the file system (sync -f); no check, no mode or time kept, no fsync
        vs  iconv -f GBK -t UTF-8 once per text file into a folder, then sync
tavrin-cli reads every text file once (the plan keeps what each becomes for the run) and a dump twice (the
plan reads it through before anything is written), writes every file of the site (pictures too) with its
mode and times, syncs the file system and checks the result (verify: every text file and the tags of every
template; what the run wrote from the plan is checked as written, a dump is read back); the references
convert blindly and check nothing. Each is run RUNS times (default 3), alternating; the times
(min/median/max), the ratio tavrin/reference of the medians and each tool's largest peak RSS (GNU time) are
printed. PER_FILE=0 leaves out the per-file iconv reference (one iconv process per file takes minutes);
ONLY=site or ONLY=dump runs one of the two.

usage: [RUNS=3] [PER_FILE=1] [ONLY=site|dump] bench/site/compare.py [PATH/TO/tavrin-cli] [WORKDIR] [SIZE_MB] [FILES]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def timed(command, cwd):
    """Seconds and peak RSS (KB) of a shell command, from GNU time."""
    out = subprocess.run(["/usr/bin/time", "-f", "%e %M", "sh", "-c", command], cwd=cwd, check=True,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr.strip().splitlines()
    seconds, rss = out[-1].split()
    return float(seconds), int(rss)


def summary(name, runs):
    times = sorted(t for t, _ in runs)
    return (f"{name:28} min {times[0]:7.2f} s  median {statistics.median(times):7.2f} s  max {times[-1]:7.2f} s"
            f"  peak RSS {max(r for _, r in runs) / 1024:7.1f} MB")


def compare(title, ours, references, cwd, runs, clean, size_bytes):
    """references: (name, command, preparation) triples, each run once per round after tavrin-cli; the
    preparation (a shell command or None) runs before the clock starts."""
    mine, theirs = [], {name: [] for name, _, _ in references}
    for _ in range(runs):
        clean()
        mine.append(timed(ours, cwd))
        for name, command, preparation in references:
            if preparation:
                subprocess.run(["sh", "-c", preparation], cwd=cwd, check=True)
            theirs[name].append(timed(command, cwd))
    clean()
    m = statistics.median(t for t, _ in mine)
    print(f"== {title} ({size_bytes / 1048576:.0f} MB)")
    print(summary("tavrin-cli site convert", mine) + f"  {size_bytes / 1048576 / m:6.1f} MB/s")
    for name, runs_of in theirs.items():
        r = statistics.median(t for t, _ in runs_of)
        print(summary(name, runs_of) + f"  {size_bytes / 1048576 / r:6.1f} MB/s")
        print(f"  ratio tavrin/{name} (median): {m / r:.2f}; best of each: "
              f"{min(t for t, _ in mine) / min(t for t, _ in runs_of):.2f}")


def main():
    cli = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else "build/src/app/tavrin-cli")
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="tavrin-site-bench-")
    size_mb = float(sys.argv[3]) if len(sys.argv) > 3 else 1024
    files = int(sys.argv[4]) if len(sys.argv) > 4 else 10000
    runs = int(os.environ.get("RUNS", "3"))
    os.makedirs(work, exist_ok=True)
    only = os.environ.get("ONLY", "")
    dump = f"gbk{int(size_mb)}.sql"
    if only != "site" and not os.path.exists(os.path.join(work, dump)):
        subprocess.run([sys.executable, os.path.join(HERE, "make_site.py"), "dump", dump, str(size_mb)], cwd=work,
                       check=True)
    site = f"site{files}"
    if only != "dump" and not os.path.exists(os.path.join(work, site)):
        subprocess.run([sys.executable, os.path.join(HERE, "make_site.py"), "site", site, str(files)], cwd=work,
                       check=True)
    os.makedirs(os.path.join(work, "empty"), exist_ok=True)
    texts = os.path.join(work, "site-texts.lst")
    with open(texts, "w") as f:
        for root, _, names in sorted(os.walk(os.path.join(work, site))):
            for n in sorted(names):
                if not n.endswith(".gif"):
                    f.write(os.path.join(root, n) + "\n")
    site_bytes = sum(os.path.getsize(p) for p in open(texts).read().split())

    def clean():
        for name in os.listdir(work):
            path = os.path.join(work, name)
            if name.startswith("out") or name.endswith(".utf8.sql") or name.startswith("iconv."):
                shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)

    if only != "site":
        compare("dump", f"'{cli}' site convert gbk2utf8 empty out --dump {dump}",
                [("iconv + sync", f"iconv -f GBK -t UTF-8 {dump} > iconv.sql && sync iconv.sql", None)], work, runs,
                clean, os.path.getsize(os.path.join(work, dump)))
        if only == "dump":
            return
    blind = os.path.join(work, "blind_convert")
    subprocess.run(["cc", "-O2", "-o", blind, os.path.join(HERE, "blind_convert.c")], check=True)
    copies = os.path.join(work, "site-copies.lst")
    with open(copies, "w") as f:
        for path in open(texts).read().split():
            f.write(os.path.join(work, "iconv.site", os.path.relpath(path, os.path.join(work, site))) + "\n")
    site_references = [("iconv one stream + sync",
                        f"xargs cat < {texts} | iconv -f GBK -t UTF-8 > iconv.txt && sync iconv.txt", None),
                       ("blind per file + syncfs", f"'{blind}' GBK {copies} && sync -f iconv.site",
                        f"cp -a {site} iconv.site && sync -f iconv.site")]
    if os.environ.get("PER_FILE", "1") != "0":
        site_references.append(("iconv per file + sync", "mkdir iconv.d && n=0 && while read -r f; do n=$((n+1)); "
                                f"iconv -f GBK -t UTF-8 \"$f\" > iconv.d/$n || exit 1; done < {texts} && sync", None))
    compare("site", f"'{cli}' site convert gbk2utf8 {site} out", site_references, work, runs, clean, site_bytes)


if __name__ == "__main__":
    main()
