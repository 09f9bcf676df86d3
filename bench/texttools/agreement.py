#!/usr/bin/env python3
"""Counts the Chinese characters on which two conversions of one text agree.

usage: agreement.py OURS REFERENCE [LABEL]
Both files are UTF-8 conversions of the same input; conversion keeps the number of characters, so they are
compared position by position. Prints the count of Chinese characters (CJK unified ideographs and extension
A, by the reference), how many differ, and the share that agrees.
"""
import sys


def chinese(c):
    return "\u4e00" <= c <= "\u9fff" or "\u3400" <= c <= "\u4dbf"


def main():
    ours = open(sys.argv[1], encoding="utf-8").read()
    ref = open(sys.argv[2], encoding="utf-8").read()
    label = sys.argv[3] if len(sys.argv) > 3 else sys.argv[1]
    if len(ours) != len(ref):
        sys.exit(f"{label}: {len(ours)} characters against {len(ref)}; not the same text")
    total = differ = 0
    for a, b in zip(ours, ref):
        if chinese(b):
            total += 1
            differ += a != b
    share = 100.0 * (total - differ) / total if total else 100.0
    print(f"{label}: {total} Chinese characters, {differ} differ, {share:.3f} % agree")


if __name__ == "__main__":
    main()
