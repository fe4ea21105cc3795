#!/usr/bin/env python3
"""`zrv a -r` of trees 1,000 and 2,000 directories deep, one small file in each, beside `find`
over the same tree, each the best of a few runs on one CPU. Run by hand:

    bench/deep_tree.py ZRV [--depths 1000,2000] [--repeats R] [--cpu C] [--work DIR]

ZRV is the built program (a Release build without the consistency checks gives the figures
that matter). Only the files of the first levels fit the archive's 76-byte names: the rest
are found, looked at and left out with a notice, so the run ends with exit code 1. The
collection alone is timed by a pattern that no file matches. Linear collection shows as a
time per directory that stays the same as the tree gets deeper.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import timing  # noqa: E402


def make_tree(root, depth):
    """A chain of directories named d under root, each holding a file f.txt."""
    os.mkdir(root)
    directory = root
    for _ in range(depth):
        directory = os.path.join(directory, "d")
        os.mkdir(directory)
        with open(os.path.join(directory, "f.txt"), "wb") as f:
            f.write(b"x\n")


def main():
    parser = timing.arguments(__doc__.split("\n\n")[0])
    parser.add_argument("--depths", default="1000,2000")
    parser.add_argument("--work", help="where the trees are made (default: a new temporary directory)")
    args = parser.parse_args()
    zrv = os.path.abspath(args.zrv)
    cpu = timing.cpu_of(args)
    depths = [int(depth) for depth in args.depths.split(",")]

    rows = []
    for depth in depths:
        work = tempfile.mkdtemp(prefix="zrv-deep-tree-", dir=args.work)
        try:
            make_tree(os.path.join(work, "t"), depth)
            archive = os.path.join(work, "DEEP.ZRV")

            def no_archive():
                if os.path.exists(archive):
                    os.remove(archive)

            # Exit code 1: the files too deep for the archive's names are left out.
            zrv_a = timing.best(args.repeats, no_archive, [zrv, "a", "-r", "-m", "-n", "DEEP", "T\\*.*"], work, cpu,
                         allowed=(0, 1))
            # A pattern that no file matches: the whole tree is searched, nothing is added
            # (FatalError 11, exit code 2), so this is the collection alone.
            collect = timing.best(args.repeats, no_archive, [zrv, "a", "-r", "-m", "-n", "DEEP", "T\\*.NONE"], work, cpu,
                           allowed=(2,))
            find = timing.best(args.repeats, lambda: None, ["find", "t"], work, cpu)
        finally:
            # Deeper than shutil.rmtree can recurse.
            subprocess.run(["rm", "-rf", work], check=False)
        rows.append((depth, zrv_a, collect, find))

    where = "unpinned" if cpu is None else f"on CPU {cpu}"
    print(f"a -r of a tree of one directory in each, best of {args.repeats}, {where}")
    for depth, *seconds in rows:
        figures = "   ".join(f"{what} {s:7.3f} s ({s / depth * 1e6:5.1f} us a directory)"
                             for what, s in zip(("zrv a -r", "collection alone", "find"), seconds))
        print(f"  {depth:5d} deep   {figures}")


if __name__ == "__main__":
    main()
