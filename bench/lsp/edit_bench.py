#!/usr/bin/env python3
"""A scripted client for `tavrin-cli lsp`: start-up to the initialize answer (against `tavrin-cli --version`
from start to exit, in the same run), 1,000 edits to a template timed
from sending the change to receiving its diagnostics, the server's own parse-and-check time of each edit
($/logTrace with trace "verbose"), a pipe round trip with no work behind it (what the harness adds), and the
server's memory with 200 open templates.

usage: edit_bench.py TAVRIN_CLI NAME=TEMPLATE... [--open-many FOLDER] [--edits N]
Prints one JSON object per measure on stdout.
"""
import json
import os
import statistics
import subprocess
import sys
import time


def stats(values):
    s = sorted(values)
    return {"n": len(s), "min": s[0], "median": statistics.median(s), "p99": s[min(len(s) - 1, int(len(s) * 0.99))],
            "max": s[-1]}


class Client:
    def __init__(self, cli):
        self.started = time.perf_counter()
        self.proc = subprocess.Popen([cli, "lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self.next_id = 0
        self.buf = b""

    def send(self, msg):
        body = json.dumps(msg, ensure_ascii=False).encode()
        self.proc.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def request(self, method, params):
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params})
        return self.next_id

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def read(self):
        while True:
            end = self.buf.find(b"\r\n\r\n")
            if end >= 0:
                length = int(self.buf[:end].split(b":")[1])
                if len(self.buf) >= end + 4 + length:
                    body = self.buf[end + 4:end + 4 + length]
                    self.buf = self.buf[end + 4 + length:]
                    return json.loads(body)
            chunk = os.read(self.proc.stdout.fileno(), 1 << 20)
            if not chunk:
                raise EOFError("the server closed its output")
            self.buf += chunk

    def wait_for(self, pred):
        while True:
            m = self.read()
            if pred(m):
                return m

    def rss_kb(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])

    def close(self):
        self.request("shutdown", None)
        self.wait_for(lambda m: "id" in m and m["id"] == self.next_id)
        self.notify("exit", None)
        self.proc.wait(10)


def uri(path):
    return "file://" + os.path.abspath(path)


def initialize(cli, trace="off"):
    c = Client(cli)
    c.request("initialize", {"processId": os.getpid(), "capabilities": {}, "trace": trace, "rootUri": None})
    c.wait_for(lambda m: m.get("id") == 1)
    answered = time.perf_counter() - c.started
    c.notify("initialized", {})
    return c, answered


def edits(cli, name, path, count):
    c, _ = initialize(cli, "verbose")
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-8") if raw.decode("utf-8", "ignore").encode() == raw else raw.decode("gb18030")
    u = uri(path)
    c.notify("textDocument/didOpen", {"textDocument": {"uri": u, "languageId": "html", "version": 1, "text": text}})
    c.wait_for(lambda m: m.get("method") == "$/logTrace")
    lines = text.count("\n") + 1
    client_us, server_us = [], []
    version = 1
    for i in range(count):
        version += 1
        line = (i * 7919) % lines
        # Type a character at the start of a line, then take it away again: the text keeps its findings.
        if i % 2 == 0:
            change = {"range": {"start": {"line": line, "character": 0}, "end": {"line": line, "character": 0}},
                      "text": "x"}
            last_line = line
        else:
            change = {"range": {"start": {"line": last_line, "character": 0},
                                "end": {"line": last_line, "character": 1}}, "text": ""}
        sent = time.perf_counter()
        c.notify("textDocument/didChange", {"textDocument": {"uri": u, "version": version}, "contentChanges": [change]})
        c.wait_for(lambda m: m.get("method") == "textDocument/publishDiagnostics"
                   and m["params"].get("version") == version)
        client_us.append((time.perf_counter() - sent) * 1e6)
        trace = c.wait_for(lambda m: m.get("method") == "$/logTrace")
        server_us.append(float(trace["params"]["verbose"].split(": ")[1].split()[0]))
    c.close()
    print(json.dumps({"measure": "edit", "template": name, "bytes": len(raw), "client_edit_to_diagnostics_us": stats(client_us),
                      "server_parse_and_check_us": stats(server_us)}))


def round_trips(cli, count):
    c, _ = initialize(cli)
    times = []
    for _ in range(count):
        sent = time.perf_counter()
        rid = c.request("tavrin/nothing", {})
        c.wait_for(lambda m: m.get("id") == rid)
        times.append((time.perf_counter() - sent) * 1e6)
    c.close()
    print(json.dumps({"measure": "pipe_round_trip_us", **stats(times)}))


def version_start(cli):
    """The bare start of the same executable: `tavrin-cli --version` from the start to its exit."""
    started = time.perf_counter()
    subprocess.run([cli, "--version"], stdout=subprocess.DEVNULL, check=True)
    return time.perf_counter() - started


def start_up(cli, count):
    # Alternated with the reference, so both see the same load on the machine.
    times, reference = [], []
    for _ in range(count):
        reference.append(version_start(cli) * 1e3)
        c, answered = initialize(cli)
        times.append(answered * 1e3)
        c.close()
    print(json.dumps({"measure": "start_to_initialize_answer_ms", **stats(times)}))
    print(json.dumps({"measure": "version_start_ms", **stats(reference)}))


def open_many(cli, folder, count):
    files = sorted(os.path.join(d, f) for d, _, fs in os.walk(folder) for f in fs if f.endswith((".htm", ".html")))
    c, _ = initialize(cli)
    idle = c.rss_kb()
    total = 0
    for i in range(count):
        path = files[i % len(files)]
        with open(path, "rb") as f:
            raw = f.read()
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError:
            text = raw.decode("gb18030", "replace")
        total += len(raw)
        u = uri(path) + ("" if i < len(files) else f"?copy={i}")
        c.notify("textDocument/didOpen", {"textDocument": {"uri": u, "languageId": "html", "version": 1, "text": text}})
    seen = set()
    c.wait_for(lambda m: m.get("method") == "textDocument/publishDiagnostics" and
               (seen.add(m["params"]["uri"]) or len(seen) == count))
    rss = c.rss_kb()
    c.close()
    print(json.dumps({"measure": "rss_open_templates", "templates": count, "template_bytes": total,
                      "rss_idle_kb": idle, "rss_kb": rss}))


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    cli = args.pop(0)
    count = 1000
    if "--edits" in args:
        i = args.index("--edits")
        count = int(args[i + 1])
        del args[i:i + 2]
    folder = None
    if "--open-many" in args:
        i = args.index("--open-many")
        folder = args[i + 1]
        del args[i:i + 2]
    start_up(cli, 20)
    round_trips(cli, count)
    for a in args:
        name, path = a.split("=", 1)
        edits(cli, name, path, count)
    if folder:
        open_many(cli, folder, 200)


if __name__ == "__main__":
    main()
