#!/usr/bin/env python3
"""A real tree beside the small-file ones: `zrv a -r` and `zrv e -x -m` (into an empty
directory) at 1, 4 and 8 threads (ZRV_THREADS, pinned with taskset to as many CPUs) beside
`tar c | gzip -6`, `tar c | pigz -6 -p N`, `tar c | zstd -3 -T N`, `gzip -dc | tar x` and
`tar x` of a plain tar, each pinned the same way. Each figure is the best wall time of a few
runs; the ratios are to the peers on the same CPUs, and to one-CPU gzip -6. Run by hand:

    bench/real_tree.py ZRV [--corpus DIR] [--repeats R] [--work DIR] [--megabytes M]

ZRV is the built program (a Release build without the consistency checks gives the figures that
matter). The tree is copied from the host's /usr/include, /usr/share/doc and /usr/lib (regular
files, up to a share of M megabytes each, no file over 8 MB) and the corpus the other benches
use, every name made one the archive can hold: the files 100 to a directory, F000.H and so on,
keeping an extension of one to three letters or digits, as bench/parallel.py names its small
files.
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import timing  # noqa: E402

THREADS = (1, 4, 8)
SOURCES = (("INC", "/usr/include", 0.35), ("DOC", "/usr/share/doc", 0.3), ("LIB", "/usr/lib", 0.35))
LARGEST = 8 << 20


def host_files(root, budget):
    """Regular files below root in path order, none over LARGEST, until budget bytes."""
    found, total = [], 0
    for directory, subdirs, files in os.walk(root):
        subdirs.sort()
        for name in sorted(files):
            path = os.path.join(directory, name)
            if os.path.islink(path) or not os.path.isfile(path) or not os.access(path, os.R_OK):
                continue
            size = os.path.getsize(path)
            if size > LARGEST:
                continue
            found.append(path)
            total += size
            if total >= budget:
                return found
    return found


def dos_extension(name):
    extension = os.path.splitext(name)[1][1:]
    return "." + extension.upper() if 1 <= len(extension) <= 3 and extension.isalnum() and extension.isascii() else ""


def make_tree(tree, corpus, megabytes):
    shutil.copytree(corpus, os.path.join(tree, "CORPUS"))
    for top, root, share in SOURCES:
        for i, source in enumerate(host_files(root, share * megabytes * 1e6)):
            directory = os.path.join(tree, top, f"D{i // 100:03d}")
            os.makedirs(directory, exist_ok=True)
            shutil.copyfile(source, os.path.join(directory, f"F{i % 100:03d}{dos_extension(source)}"))


def counted(tree):
    sizes = [os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(tree) for f in files]
    return len(sizes), sum(sizes), sum(1 for size in sizes if size > 32 << 10)


def emptied(path):
    def clear():
        shutil.rmtree(path, ignore_errors=True)
        os.mkdir(path)
    return clear


def removed(path):
    def clear():
        if os.path.exists(path):
            os.remove(path)
    return clear


def measure(zrv, tree, work, repeats):
    """{threads: {title: seconds}} and the packed sizes."""
    rows, packed = {}, {}
    archive = os.path.join(work, "TREE.ZRV")
    out = os.path.join(work, "OUT")
    plain_tar = os.path.join(work, "tree.tar")
    timing.run(["tar", "cf", plain_tar, "."], tree, None)
    for threads in THREADS:
        cpus = f"0-{threads - 1}" if threads > 1 else "0"
        env = {"ZRV_THREADS": str(threads)}
        row = rows.setdefault(threads, {})
        row["zrv a -r"] = timing.best(repeats, removed(archive), [zrv, "a", "-r", "-n", archive, "*.*"], tree, cpus,
                                      (0, 1), env)
        packed["zrv"] = os.path.getsize(archive)
        row["zrv e -x -m"] = timing.best(repeats, emptied(out), [zrv, "e", "-x", "-m", "-n", archive], out, cpus,
                                         (0, 1), env)
        peers = [(f"tar c | pigz -6 -p {threads}", "pigz", f"pigz -6 -p {threads}", "tar.pgz"),
                 (f"tar c | zstd -3 -T{threads}", "zstd", f"zstd -q -3 -T{threads}", "tar.zst")]
        if threads == 1:
            peers.insert(0, ("tar c | gzip -6", "gzip", "gzip -6", "tar.gz"))
        for title, tool, packer, suffix in peers:
            result = os.path.join(work, f"tree.{suffix}")
            row[title] = timing.best(repeats, removed(result), ["sh", "-c", f"tar cf - . | {packer} > {result}"], tree,
                                     cpus)
            packed[tool] = os.path.getsize(result)
        row["gzip -dc | tar x"] = timing.best(repeats, emptied(out),
                                              ["sh", "-c", f"gzip -dc {os.path.join(work, 'tree.tar.gz')} | tar xf -"],
                                              out, cpus)
        row["tar x"] = timing.best(repeats, emptied(out), ["tar", "xf", plain_tar], out, cpus)
    return rows, packed


def report(files, size, large, rows, packed):
    print(f"\n{files} files, {size / 1e6:.1f} MB, {large} over 32 KB; packed: " +
          ", ".join(f"{tool} {100 * n / size:.1f}%" for tool, n in packed.items()))
    gzip_a = rows[1]["tar c | gzip -6"]
    for threads, row in rows.items():
        print(f"  {threads} thread{'s' if threads > 1 else ''} (taskset on {threads} CPU{'s' if threads > 1 else ''}):")
        for title, seconds in row.items():
            print(f"    {title:28} {seconds:8.3f} s {size / 1e6 / seconds:8.1f} MB/s {seconds / gzip_a:6.2f} x gzip -6")
        a, e = row["zrv a -r"], row["zrv e -x -m"]
        print(f"    ratios: a / (tar c | pigz -p {threads}) {a / row[f'tar c | pigz -6 -p {threads}']:5.2f}   "
              f"a / (tar c | zstd -T{threads}) {a / row[f'tar c | zstd -3 -T{threads}']:5.2f}   "
              f"e / (gzip -dc | tar x) {e / row['gzip -dc | tar x']:5.2f}   e / tar x {e / row['tar x']:5.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("zrv")
    parser.add_argument("--repeats", type=int, default=3)
    default_corpus = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "corpus")
    parser.add_argument("--corpus", default=os.path.normpath(default_corpus))
    parser.add_argument("--work", help="where the data is made (default: a new temporary directory)")
    parser.add_argument("--megabytes", type=int, default=130, help="the host files' share of the tree")
    args = parser.parse_args()
    zrv = os.path.abspath(args.zrv)
    for tool in ("tar", "gzip", "pigz", "zstd", "taskset"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing (apt-get install pigz zstd)")
    if len(os.sched_getaffinity(0)) < max(THREADS):
        sys.exit(f"{max(THREADS)} CPUs are needed")
    work = tempfile.mkdtemp(prefix="zrv-real-tree-", dir=args.work)
    try:
        tree = os.path.join(work, "TREE")
        make_tree(tree, args.corpus, args.megabytes)
        rows, packed = measure(zrv, tree, work, args.repeats)
        report(*counted(tree), rows, packed)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
