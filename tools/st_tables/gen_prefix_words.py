#!/usr/bin/env python3
"""Generates tests/data/texttools/prefix-words.tsv: words that start with a shorter word, and OpenCC's output.

For each direction, the words of OpenCC's phrase dictionary (as tools/st_tables/gen_st_phrases.py keeps them)
that begin with another, shorter word of it, where converting with the shorter word first gives another text
than OpenCC gives for the whole word. A converter that stops at the first word it finds instead of the longest
gets every line wrong. The third column is what the `opencc` program itself prints for the word (s2t.json,
t2s.json), not anything computed here.

Needs Debian's `opencc` package (opencc, opencc_dict and the compiled dictionaries).
usage: tools/st_tables/gen_prefix_words.py [--dict-dir /usr/share/opencc] [--out tests/data/texttools/prefix-words.tsv]
"""
import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_st_phrases import read_dictionary as read_words  # noqa: E402  (the words the program's table holds)
from gen_st_tables import read_dictionary as read_characters  # noqa: E402


def first_word_conversion(text, words, characters, longest):
    """Converts taking, at each place, the first (shortest) word that starts there."""
    out, i = [], 0
    while i < len(text):
        for length in range(2, min(longest, len(text) - i) + 1):
            if text[i:i + length] in words:
                out.append(words[text[i:i + length]])
                i += length
                break
        else:
            out.append(characters.get(text[i], text[i]))
            i += 1
    return "".join(out)


def opencc(config, lines):
    run = subprocess.run(["opencc", "-c", config], input="\n".join(lines) + "\n", capture_output=True,
                         text=True, check=True)
    return run.stdout.split("\n")[:len(lines)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dict-dir", default="/usr/share/opencc")
    parser.add_argument("--out", default="tests/data/texttools/prefix-words.tsv")
    args = parser.parse_args()
    rows = []
    for direction, phrases, chars, config in (("s2t", "STPhrases", "STCharacters", "s2t.json"),
                                              ("t2s", "TSPhrases", "TSCharacters", "t2s.json")):
        words = read_words(args.dict_dir, phrases)
        characters = read_characters(args.dict_dir, chars)
        longest = max(len(w) for w in words)
        prefixed = sorted(w for w in words if any(w[:k] in words for k in range(2, len(w))))
        expected = opencc(config, prefixed)
        for word, want in zip(prefixed, expected):
            if first_word_conversion(word, words, characters, longest) != want:
                rows.append(f"{direction}\t{word}\t{want}")
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("# direction, word, what `opencc -c s2t.json` / `-c t2s.json` prints for it; made by "
                "tools/st_tables/gen_prefix_words.py\n")
        f.write("\n".join(rows) + "\n")
    print(f"{len(rows)} words written to {args.out}")


if __name__ == "__main__":
    main()
