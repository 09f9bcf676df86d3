#!/usr/bin/env python3
"""Writes the inputs of the whole-site benchmark, from a fixed seed so every run measures the same bytes.

  make_site.py dump OUT SIZE_MB   a mysqldump of a GBK DedeCMS database through a gbk connection: a
                                  dede_archives table with titles and bodies, a dede_arcmulti table with
                                  serialized values, a latin1 table; extended INSERTs of about 1 MB a line
  make_site.py site FOLDER FILES  a GBK site of FILES files: templates with tags and lengths, PHP, scripts,
                                  style sheets and pictures, spread over folders of 100
"""
import os
import random
import sys

RNG = random.Random(20261214)
HANZI = [bytes([lead, trail]).decode("gb2312") for lead in range(0xB0, 0xD8) for trail in range(0xA1, 0xFF)
         if not (lead == 0xD7 and trail > 0xF9)]
# Characters whose GBK trail byte is a backslash, and some outside GB2312.
SPECIAL = "運誠功許喆堃"


def words(n):
    out = []
    for _ in range(n):
        r = RNG.random()
        out.append("，" if r < 0.06 else RNG.choice(SPECIAL) if r < 0.08 else " DedeCMS " if r < 0.09
                   else RNG.choice(HANZI))
    return "".join(out)


def sql_quote(text):
    # mysqldump through a gbk connection: quotes and backslashes escaped, GBK characters kept whole.
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'").replace("\n", "\\n") + "'"


def dump(out, size_mb):
    target = int(size_mb * 1024 * 1024)
    head = (
        "-- MariaDB dump 10.19  Distrib 10.11.6-MariaDB, for debian-linux-gnu (x86_64)\n--\n"
        "/*!40101 SET NAMES gbk */;\n\n"
        "DROP TABLE IF EXISTS `dede_archives`;\n"
        "CREATE TABLE `dede_archives` (\n  `id` int(10) unsigned NOT NULL,\n"
        "  `title` varchar(80) NOT NULL DEFAULT '',\n  `body` mediumtext,\n  PRIMARY KEY (`id`),\n"
        "  KEY `title` (`title`)\n) ENGINE=MyISAM DEFAULT CHARSET=gbk;\n\n"
        "DROP TABLE IF EXISTS `dede_arcmulti`;\n"
        "CREATE TABLE `dede_arcmulti` (\n  `id` int(10) NOT NULL,\n  `attstr` text,\n  PRIMARY KEY (`id`)\n"
        ") ENGINE=MyISAM DEFAULT CHARSET=gbk;\n\n")
    # A pool of rows reused in turn keeps the generator quick.
    rows = []
    for i in range(400):
        title = words(RNG.randint(8, 30))
        body = "<p>" + "</p>\n<p>".join(words(RNG.randint(40, 200)) for _ in range(RNG.randint(2, 8))) + "</p>"
        rows.append((sql_quote(title) + "," + sql_quote(body)).encode("gbk"))
    attstr = []
    for i in range(50):
        value = words(RNG.randint(2, 12))
        text = 'a:1:{s:5:"title";s:%d:"%s";}' % (len(value.encode("gbk")), value)
        attstr.append(sql_quote(text).replace('"', '\\"').encode("gbk"))
    written = 0
    ident = 0
    with open(out, "wb") as f:
        f.write(head.encode("gbk"))
        while written < target:
            line = [b"INSERT INTO `dede_archives` VALUES "]
            size = 0
            while size < 1000000:
                ident += 1
                part = b"(%d,%s)" % (ident, rows[ident % len(rows)])
                line.append(part if size == 0 else b"," + part)
                size += len(part) + 1
            data = b"".join(line) + b";\n"
            if ident % 20 < 2:
                data += b"INSERT INTO `dede_arcmulti` VALUES " + b",".join(
                    b"(%d,%s)" % (ident * 100 + k, attstr[k]) for k in range(len(attstr))) + b";\n"
            f.write(data)
            written += len(data)
        f.write(b"-- Dump completed on 2026-12-14 03:00:00\n")


TEMPLATE = """<!DOCTYPE html><html><head>
<meta http-equiv="Content-Type" content="text/html; charset=gb2312" />
<title>{dede:field.title/}_{dede:global.cfg_webname/}</title>
<link href="{dede:global.cfg_templets_skin/}/style/dedecms.css" rel="stylesheet" type="text/css" />
</head><body>
<div class="nav">%s</div>
{dede:arclist row='10' titlelen='30' typeid='%d'}<li><a href="[field:arcurl/]">[field:title/]</a></li>{/dede:arclist}
{dede:arclist row=6 orderby='click'}<li>[field:title function='cn_substr(@me,40)'/] [field:info/]</li>{/dede:arclist}
<div class="body">%s</div>
{dede:field.body/}
</body></html>
"""


def site(folder, count):
    for i in range(count):
        sub = os.path.join(folder, "a%03d" % (i // 100))
        os.makedirs(sub, exist_ok=True)
        kind = i % 10
        if kind < 6:
            name, data = "p%d.htm" % i, (TEMPLATE % (words(10), i, words(RNG.randint(100, 1500)))).encode("gbk")
        elif kind == 6:
            name, data = "s%d.php" % i, ("<?php\n// %s\n$cfg_soft_lang = 'gb2312';\n$t = '%s';\n"
                                         % (words(20), words(200))).encode("gbk")
        elif kind == 7:
            name, data = "j%d.js" % i, ("// %s\nthis.sendlang = 'gb2312';\nvar t = '%s';\n"
                                        % (words(10), words(300))).encode("gbk")
        elif kind == 8:
            name, data = "c%d.css" % i, ('@charset "gb2312";\n/* %s */\nbody { font: 12px; }\n'
                                         % words(100)).encode("gbk")
        else:
            name, data = "i%d.gif" % i, bytes(RNG.randrange(256) for _ in range(RNG.randint(2000, 20000)))
        with open(os.path.join(sub, name), "wb") as f:
            f.write(data)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("dump", "site"):
        sys.exit(__doc__)
    if sys.argv[1] == "dump":
        dump(sys.argv[2], float(sys.argv[3]))
    else:
        site(sys.argv[2], int(sys.argv[3]))


if __name__ == "__main__":
    main()
