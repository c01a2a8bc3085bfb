#!/usr/bin/env python3
"""The command line beside the tools it competes with, in CPU time (user +
system of the process, the median of a few runs) and peak memory; each
ratio is printed beside its anchor.

Usage: cli_speed.py JOTTERLY_CLI BARE_CORE_APP [PAGES] [MEGABYTES] [PARTS]
  PAGES      pages searched, 2,000 unless given (about 6 KB each)
  MEGABYTES  size of the texts given to the text commands, 10 unless given
  PARTS      some of start-up,search,text (all unless given)

- start-up: 300 one-line `eval` runs against 300 runs of a QtCore program
  that only makes its application object; the shared libraries each loads;
- search: `search` over the page files of a private program directory (no
  running copy) against `grep -ri` over the pages' UTF-8 copies;
- text: base64-encode, dedupe, sort, sha256, upper and s2t against base64,
  awk '!seen[$0]++', sort -f, sha256sum, tr and opencc (when installed), and
  the peak memory of each beside the input's size.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import uuid

cli = os.path.realpath(sys.argv[1])
bare = os.path.realpath(sys.argv[2])
pages = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
megabytes = int(sys.argv[4]) if len(sys.argv) > 4 else 10
parts = sys.argv[5].split(",") if len(sys.argv) > 5 else ["start-up", "search", "text"]
work = tempfile.mkdtemp()
env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8")
# No running copy may answer the page commands.
env.pop("DISPLAY", None)
env.pop("WAYLAND_DISPLAY", None)


def run(args, stdin=None, cwd=None, memory=False):
    """CPU seconds of one process and, when asked, its peak resident
    kilobytes (through GNU time: a process started from this one would
    count this one's memory as its own)."""
    fin = open(stdin, "rb") if stdin else subprocess.DEVNULL
    report = os.path.join(work, "time.out")
    if memory:
        args = ["/usr/bin/time", "-f", "%M", "-o", report] + args
    proc = subprocess.Popen(args, stdin=fin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            env=env, cwd=cwd)
    _, _, usage = os.wait4(proc.pid, 0)
    if stdin:
        fin.close()
    peak = 0
    if memory:
        with open(report) as f:
            peak = int(f.read().split()[-1])
    return usage.ru_utime + usage.ru_stime, peak


def median_cpu(args, stdin=None, times=5, cwd=None):
    results = [run(args, stdin, cwd, memory=True) for _ in range(times)]
    return statistics.median(r[0] for r in results), max(r[1] for r in results)


def line(name, ours, anchor_name, anchor, goal=None):
    ratio = ours / anchor if anchor > 0 else float("inf")
    goal_text = "" if goal is None else ("  (goal <= %.1fx)" % goal)
    print("%-28s %9.1f ms   %-22s %9.1f ms   %6.2fx%s" % (name, ours * 1000, anchor_name, anchor * 1000, ratio,
                                                          goal_text))


def loaded_libraries(args):
    out = subprocess.run(args, env=dict(env, LD_DEBUG="files"), stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True).stderr
    return sum(1 for l in out.splitlines() if "calling init:" in l)


def startup():
    print("start-up (300 runs each):")
    rounds = []
    for _ in range(3):
        ours = sum(run([cli, "eval", "1+2"])[0] for _ in range(300))
        anchor = sum(run([bare])[0] for _ in range(300))
        rounds.append((ours, anchor))
    ours, anchor = sorted(rounds, key=lambda r: r[0] / r[1])[1]
    line("jotterly-cli eval 1+2", ours, "bare QCoreApplication", anchor, 1.5)
    print("%-28s %d (bare QCoreApplication: %d)" % ("shared libraries loaded", loaded_libraries([cli, "eval", "1+2"]),
                                                   loaded_libraries([bare])))


def search():
    program = os.path.join(work, "program")
    data = os.path.join(program, "Data")
    plain = os.path.join(work, "plain")
    os.makedirs(data)
    os.makedirs(plain)
    shutil.copy(cli, os.path.join(program, "jotterly-cli"))
    words = "The quick brown fox jumps over the lazy dog; 敏捷的棕色狐狸跳过了懒狗。 Needle"
    for i in range(pages):
        lines = ["%s %d %d" % (words[: 20 + (i * 7 + k) % 60], i, k) for k in range(60)]
        text = "\r\n".join(lines)
        body = "%d\r\nPage %d\r\n0\r\n\r\n%s" % (i, i, text)
        name = "{%s}.txt" % str(uuid.uuid4()).upper()
        with open(os.path.join(data, name), "wb") as f:
            f.write(b"\xff\xfe" + body.encode("utf-16-le"))
        with open(os.path.join(plain, name), "wb") as f:
            f.write(text.encode("utf-8"))
    print("search (%d pages of about %d KB):" % (pages, len(body.encode("utf-16-le")) // 1024))
    ours, _ = median_cpu([os.path.join(program, "jotterly-cli"), "search", "NEEDLE"], times=5)
    anchor, _ = median_cpu(["grep", "-ri", "needle", plain], times=5)
    line("jotterly-cli search", ours, "grep -ri", anchor, 2.0)


def texts():
    size = megabytes * 1024 * 1024
    text_file = os.path.join(work, "lines.txt")
    chinese_file = os.path.join(work, "chinese.txt")
    dup_file = os.path.join(work, "dups.txt")
    with open(text_file, "w", encoding="utf-8", newline="") as f:
        n = 0
        written = 0
        while written < size:
            l = "line %d of the text, some words Äpfel und Birnen %d\n" % (n, n * 7919 % 100003)
            f.write(l)
            written += len(l.encode("utf-8"))
            n += 1
    with open(chinese_file, "w", encoding="utf-8", newline="") as f:
        l = "汉字简化方案，这个软件的开发者们说这里的头发和后面的干净衣服都没有问题。\n"
        f.write(l * (size // len(l.encode("utf-8"))))
    with open(dup_file, "w", encoding="utf-8", newline="") as f:
        written = 0
        n = 0
        while written < size:
            l = "entry %d\n" % (n * 7919 % 50000)
            f.write(l)
            written += len(l)
            n += 1
    print("text (%d MB; peak memory in MB beside the input's size):" % megabytes)
    cases = [
        ("base64-encode", text_file, ["base64"], 2.0),
        ("dedupe", dup_file, ["awk", "!seen[$0]++"], 1.5),
        ("sort", text_file, ["sort", "-f"], None),
        ("sha256", text_file, ["sha256sum"], None),
        ("upper", text_file, ["tr", "a-z", "A-Z"], None),
        ("base64-decode", None, ["base64", "-d", "-i"], None),
    ]
    encoded = os.path.join(work, "encoded.txt")
    with open(text_file, "rb") as fin, open(encoded, "wb") as fout:
        subprocess.run(["base64"], stdin=fin, stdout=fout, check=True)
    if shutil.which("opencc"):
        cases.append(("s2t", chinese_file, ["opencc", "-c", "s2t.json"], None))
    for command, source, anchor_args, goal in cases:
        source = source or encoded
        ours, ours_kb = median_cpu([cli, "text", command], source, times=3)
        anchor, anchor_kb = median_cpu(anchor_args, source, times=3)
        line("text " + command, ours, " ".join(anchor_args)[:22], anchor, goal)
        input_mb = os.path.getsize(source) / 1024 / 1024
        print("%-28s %9.1f MB   %-22s %9.1f MB   input %.1f MB (%.2fx)" % ("", ours_kb / 1024, "", anchor_kb / 1024,
                                                                         input_mb, ours_kb / 1024 / input_mb))


try:
    print(cli)
    if "start-up" in parts:
        startup()
    if "search" in parts:
        search()
    if "text" in parts:
        texts()
finally:
    shutil.rmtree(work, ignore_errors=True)
