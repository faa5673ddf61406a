#!/usr/bin/env python3
"""ovLineNumber against grep on every kind of text of make_lines.py, both letter-case modes,
each needle of the kind; run by line_number.sh, which makes Wine ready.
  line_number.py PROBE_CMD DATA_DIR SIZE_MB RUNS TABLE
PROBE_CMD: the command that starts line_number_win (a shell word list). For each needle and
mode, RUNS rounds, each one call of the action in the probe (then the file read alone there)
and one run of grep, the two in turns first; the figures are medians. grep runs as
`grep -n -m1 -F` (with -i in the any-case mode, the needle's letters in the other case), its
output to /dev/null; its line is taken in a run of its own, and the action's answer must be
the same line, which must be the needle's own. OV_BENCH_KINDS (words, names apart) limits
the kinds."""
import os
import shlex
import statistics
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import make_lines  # noqa: E402

probe_cmd, data, size, runs, table_path = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
kinds = os.environ.get("OV_BENCH_KINDS", "words long frequent mixed caps japanese base64 hex dna short oneline").split()
probe = subprocess.Popen(shlex.split(probe_cmd), stdin=subprocess.PIPE, stdout=subprocess.PIPE)


def winpath(path):
    return "Z:" + path.replace("/", "\\")


def ask(flag, source, needle, path):
    probe.stdin.write(("%d %s %s %s\n" % (flag, source, needle.hex(), winpath(path))).encode())
    probe.stdin.flush()
    reply = probe.stdout.readline().decode().split()
    if len(reply) != 3:
        sys.exit("the probe stopped")
    return reply[0], float(reply[1]), float(reply[2])


def grep_args(flag, needle, path):
    return ["grep", "-n", "-m1"] + ([] if flag else ["-i"]) + ["-F", "--", needle, path]


def grep_ms(args):
    null = [(os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0)]
    t0 = time.perf_counter()
    pid = os.posix_spawnp("grep", args, os.environ, file_actions=null)
    os.waitpid(pid, 0)
    return (time.perf_counter() - t0) * 1000


def grep_line(args):
    grep = subprocess.Popen(args, stdout=subprocess.PIPE)
    head = grep.stdout.read(64)
    grep.stdout.close()
    grep.wait()
    return head.split(b":", 1)[0].decode() if b":" in head else "False"


rows = []
header = "%-9s %-14s %-22s %5s %9s %9s %9s %8s %8s %9s" % (
    "text", "mode", "needle", "bytes", "grep ms", "ov ms", "read ms", "ov/grep", "ov/read", "line")
with open(table_path, "w") as table:
    table.write(header + "\n")
    for kind in kinds:
        path = os.path.join(data, "lines-%s-%dmb.txt" % (kind, size))
        if not os.path.exists(path):
            subprocess.run([sys.executable, os.path.join(here, "make_lines.py"), path, str(size), kind], check=True)
        needles = [w.encode() for w in make_lines.NEEDLES[kind]]
        # Counting its lines also brings the whole file into the page cache, where pages of
        # it may have been dropped since it was written.
        with open(path, "rb") as f:
            lines = sum(chunk.count(b"\n") for chunk in iter(lambda: f.read(1 << 24), b""))
        if kind == "oneline":
            own = ["1"] * len(needles)
        else:
            own = [str(lines - len(needles) + 1 + i) for i in range(len(needles))]
        for needle, line in zip(needles, own):
            for flag in (1, 0):
                n = needle if flag else needle.swapcase()
                args = grep_args(flag, n, path)
                want = grep_line(args)
                if want != line:
                    sys.exit("%s: grep found %r at line %s, not %s" % (kind, n, want, line))
                got = ask(flag, "file", n, path)[0]
                if got != want:
                    sys.exit("%s: ovLineNumber answered %s for %r, grep %s" % (kind, got, n, want))
                grep_ms(args)
                ov, rd, gp = [], [], []
                for r in range(runs):
                    if r % 2:
                        gp.append(grep_ms(args))
                    answer, o, t = ask(flag, "file", n, path)
                    if answer != want:
                        sys.exit("%s: ovLineNumber answered %s, grep %s" % (kind, answer, want))
                    ov.append(o)
                    rd.append(t)
                    if r % 2 == 0:
                        gp.append(grep_ms(args))
                shown = n.decode(errors="replace")
                shown = shown if len(shown) <= 22 else shown[:19] + "..."
                row = "%-9s %-14s %-22s %5d %9.1f %9.1f %9.1f %7.2fx %7.2fx %9s" % (
                    kind, "case-sensitive" if flag else "any-case", shown, len(n), statistics.median(gp),
                    statistics.median(ov), statistics.median(rd),
                    statistics.median(o / g for o, g in zip(ov, gp)), statistics.median(o / t for o, t in zip(ov, rd)),
                    want)
                print(row, flush=True)
                table.write(row + "\n")
    # The mixed corpus once more, given as a text: the source parameter holds the file itself.
    if "mixed" in kinds:
        path = os.path.join(data, "lines-mixed-%dmb.txt" % size)
        n = make_lines.NEEDLES["mixed"][0].encode()
        want = grep_line(grep_args(1, n, path))
        times = []
        for _ in range(runs):
            answer, o, _t = ask(1, "text", n, path)
            if answer != want:
                sys.exit("mixed as a text: ovLineNumber answered %s, grep %s" % (answer, want))
            times.append(o)
        note = "the mixed corpus given as a text (case-sensitive), in-call: median %.1f ms, fastest %.1f ms" % (
            statistics.median(times), min(times))
        print(note)
        table.write(note + "\n")
probe.stdin.close()
probe.wait()
