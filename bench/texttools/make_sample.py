#!/usr/bin/env python3
"""Writes a Chinese sample text of about SIZE_MB megabytes (UTF-8, or GBK with --gbk) for the benchmarks.

Paragraphs of common Simplified characters (GB2312 level 1), punctuation, ASCII words and line breaks, from
a fixed seed so every run measures the same bytes.
usage: make_sample.py OUT SIZE_MB [--gbk]
"""
import random
import sys


def main():
    out, size_mb = sys.argv[1], float(sys.argv[2])
    gbk = "--gbk" in sys.argv[3:]
    rng = random.Random(20240607)
    hanzi = [bytes([lead, trail]).decode("gb2312") for lead in range(0xB0, 0xD8) for trail in range(0xA1, 0xFF)
             if not (lead == 0xD7 and trail > 0xF9)]
    punct = "，。、；：？！“”（）"
    words = ["DedeCMS", "{dede:field.title/}", "GBK", "UTF-8", "2024", "html"]
    parts = []
    for _ in range(2000):
        para = []
        for _ in range(rng.randint(40, 160)):
            r = rng.random()
            para.append(rng.choice(punct) if r < 0.08 else rng.choice(words) if r < 0.1 else rng.choice(hanzi))
        parts.append("".join(para))
    block = ("\r\n".join(parts) + "\r\n").encode("gb18030" if gbk else "utf-8")
    target = int(size_mb * 1024 * 1024)
    with open(out, "wb") as f:
        written = 0
        while written < target:
            f.write(block)
            written += len(block)


if __name__ == "__main__":
    main()
