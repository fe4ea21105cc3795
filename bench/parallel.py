#!/usr/bin/env python3
"""Members coded on several threads: `zrv a -r` and `zrv t` at 1, 2 and 4 threads (ZRV_THREADS)
beside `tar c | gzip -6`, `tar c | pigz -6 -p 4`, `zip -r -6` and `tar c | zstd -3 -T4` and their
tests, on a tree of the corpus plus 2,000 small source files, and on one file of 100 MB. Each
figure is the best wall time of a few runs. Run by hand:

    bench/parallel.py ZRV [--corpus DIR] [--repeats R] [--work DIR]

ZRV is the built program (a Release build without the consistency checks gives the figures that
matter). The small files are copies of C headers of the host (/usr/include) under 8.3 names;
the 100 MB file is the corpus over and over, each copy with its bytes turned by a different
amount so that no copy repeats another. The targets, on the tree: with 4 threads `zrv a` at most 0.35 times
`tar c | gzip -6` and `zrv t` at most 0.5 times `gzip -t`.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

THREADS = (1, 2, 4)
SMALL_FILES = 2000
BIG_SIZE = 100 * 1000 * 1000
TARGETS = {"a": 0.35, "t": 0.5}


def run(command, cwd, env=None, shell=False):
    """Seconds of wall time of one run; stops the benchmark when the run fails."""
    start = time.perf_counter()
    result = subprocess.run(command, cwd=cwd, shell=shell, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            env=dict(os.environ, LC_ALL="C", **(env or {})))
    seconds = time.perf_counter() - start
    if result.returncode not in (0, 1):
        sys.exit(f"{command} failed with exit code {result.returncode}:\n"
                 f"{result.stderr.decode(errors='replace')[-2000:]}")
    return seconds


def best(repeats, command, cwd, env=None, shell=False, before=None):
    times = []
    for _ in range(repeats):
        if before:
            before()
        times.append(run(command, cwd, env, shell))
    return min(times)


def remove(path):
    def clear():
        if os.path.exists(path):
            os.remove(path)
    return clear


def small_sources():
    """Up to SMALL_FILES C headers of the host, in path order, 200 bytes to 32 KB each."""
    found = []
    for directory, subdirs, files in os.walk("/usr/include"):
        subdirs.sort()
        for name in sorted(files):
            path = os.path.join(directory, name)
            if os.path.isfile(path) and not os.path.islink(path) and 200 <= os.path.getsize(path) <= 32768:
                found.append(path)
                if len(found) == SMALL_FILES:
                    return found
    return found


def make_tree(tree, corpus):
    shutil.copytree(corpus, tree)
    for i, source in enumerate(small_sources()):
        directory = os.path.join(tree, "INC", f"D{i // 100:02d}")
        os.makedirs(directory, exist_ok=True)
        shutil.copyfile(source, os.path.join(directory, f"F{i % 100:03d}.H"))


def make_big(path, corpus):
    pieces = []
    for directory, _, files in sorted(os.walk(corpus)):
        for name in sorted(files):
            with open(os.path.join(directory, name), "rb") as f:
                pieces.append(f.read())
    corpus_bytes = b"".join(pieces)
    written = 0
    turn = 0
    with open(path, "wb") as out:
        while written < BIG_SIZE:
            table = bytes((b + turn) % 256 for b in range(256))
            piece = corpus_bytes[:BIG_SIZE - written].translate(table)
            out.write(piece)
            written += len(piece)
            turn += 1


def tree_size(path):
    if os.path.isfile(path):
        return os.path.getsize(path)
    return sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(path) for f in files)


def measure(zrv, label, source, work, repeats):
    """The rows of one data set: (name, seconds, packed bytes) for every tool."""
    rows = {}
    parent, name = os.path.split(source)
    is_tree = os.path.isdir(source)
    cwd = source if is_tree else parent
    what = "." if is_tree else name
    out = lambda suffix: os.path.join(work, f"{label}.{suffix}")  # noqa: E731
    archive = os.path.join(work, label.upper() + ".ZRV")

    for threads in THREADS:
        env = {"ZRV_THREADS": str(threads)}
        add = [zrv, "a", "-n"] + (["-r", archive, "*.*"] if is_tree else [archive, name])
        seconds = best(repeats, add, cwd, env, before=remove(archive))
        rows[f"zrv a, {threads} thread{'s' if threads > 1 else ''}"] = (seconds, os.path.getsize(archive))
    for threads in THREADS:
        env = {"ZRV_THREADS": str(threads)}
        rows[f"zrv t, {threads} thread{'s' if threads > 1 else ''}"] = (best(repeats, [zrv, "t", "-n", archive], work, env), None)

    peers = [
        ("tar c | gzip -6", f"tar cf - {what} | gzip -6 > {out('tar.gz')}", out("tar.gz")),
        ("tar c | pigz -6 -p 4", f"tar cf - {what} | pigz -6 -p 4 > {out('tar.pgz')}", out("tar.pgz")),
        ("zip -r -6", f"rm -f {out('zip')}; zip -q -r -6 {out('zip')} {what}", out("zip")),
        ("tar c | zstd -3 -T4", f"tar cf - {what} | zstd -q -3 -T4 > {out('tar.zst')}", out("tar.zst")),
    ]
    for title, command, result in peers:
        rows[title] = (best(repeats, command, cwd, shell=True), os.path.getsize(result))
    tests = [
        ("gzip -t", f"gzip -t {out('tar.gz')}"),
        ("pigz -t -p 4", f"pigz -t -p 4 {out('tar.pgz')}"),
        ("unzip -tq", f"unzip -tq {out('zip')}"),
        ("zstd -t -T4", f"zstd -q -t -T4 {out('tar.zst')}"),
    ]
    for title, command in tests:
        rows[title] = (best(repeats, command, work, shell=True), None)
    return rows


def report(label, size, rows, with_targets):
    print(f"\n{label}: {size / 1e6:.1f} MB")
    print(f"  {'':24} {'seconds':>8} {'MB/s':>8} {'packed':>8}")
    for title, (seconds, packed) in rows.items():
        ratio = f"{100 * packed / size:7.1f}%" if packed else ""
        print(f"  {title:24} {seconds:8.3f} {size / 1e6 / seconds:8.1f} {ratio:>8}")
    gzip_a, gzip_t = rows["tar c | gzip -6"][0], rows["gzip -t"][0]
    print("  ratios to the one-thread peer:")
    for threads in THREADS:
        suffix = f"{threads} thread{'s' if threads > 1 else ''}"
        a = rows[f"zrv a, {suffix}"][0] / gzip_a
        t = rows[f"zrv t, {suffix}"][0] / gzip_t
        line = f"    {suffix:10} a / (tar c | gzip -6) {a:5.2f}   t / gzip -t {t:5.2f}"
        if threads == 4 and with_targets:
            line += (f"   targets {TARGETS['a']} and {TARGETS['t']}: "
                     f"{'met' if a <= TARGETS['a'] else 'missed'}, {'met' if t <= TARGETS['t'] else 'missed'}")
        print(line)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("zrv")
    default_corpus = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "corpus")
    parser.add_argument("--corpus", default=os.path.normpath(default_corpus))
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--work", help="where the data is made (default: a new temporary directory)")
    args = parser.parse_args()
    zrv = os.path.abspath(args.zrv)
    for tool in ("tar", "gzip", "pigz", "zip", "unzip", "zstd"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing (apt-get install pigz zip unzip zstd)")
    print(f"{os.cpu_count()} processors; {len(os.sched_getaffinity(0))} usable")

    work = tempfile.mkdtemp(prefix="zrv-parallel-", dir=args.work)
    try:
        tree = os.path.join(work, "TREE")
        make_tree(tree, args.corpus)
        big = os.path.join(work, "BIG", "BIG.DAT")
        os.mkdir(os.path.dirname(big))
        make_big(big, args.corpus)
        report("corpus and 2,000 small sources", tree_size(tree), measure(zrv, "tree", tree, work, args.repeats), True)
        report("one file of 100 MB", tree_size(big), measure(zrv, "big", big, work, args.repeats), False)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
