#!/usr/bin/env python3
"""Extraction of many small members into one directory: `zrv e` beside `tar x` of the same
files and `zrv t` of the same archive, each the best of a few runs on one CPU. Run by hand:

    bench/extract_many.py ZRV [--files N] [--repeats R] [--cpu C] [--work DIR]

ZRV is the built program (a Release build without the consistency checks gives the figures
that matter). The files are lower-case on the host and the target directory is named in the
DOS form (upper case), so every name is also found through the directory listings.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import timing  # noqa: E402


def fresh_directory(path):
    def prepare():
        shutil.rmtree(path, ignore_errors=True)
        os.mkdir(path)
    return prepare


def main():
    parser = timing.arguments(__doc__.split("\n\n")[0])
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--work", help="where the files are made (default: a new temporary directory)")
    args = parser.parse_args()
    zrv = os.path.abspath(args.zrv)
    cpu = timing.cpu_of(args)

    work = tempfile.mkdtemp(prefix="zrv-extract-many-", dir=args.work)
    try:
        source = os.path.join(work, "src")
        os.mkdir(source)
        for i in range(args.files):
            with open(os.path.join(source, f"f{i:06d}.txt"), "wb") as f:
                f.write(f"member {i}\n".encode() * (1 + i % 7))
        archive_seconds = timing.run([zrv, "a", "-m", "-n", os.path.join(work, "MANY"), "*.*"], source, cpu)
        subprocess.run(["tar", "cf", os.path.join(work, "many.tar"), "-C", source, "."], check=True)

        tar_out = os.path.join(work, "tarout")
        zrv_out = os.path.join(work, "out")
        tar_x = timing.best(args.repeats, fresh_directory(tar_out), ["tar", "xf", "../many.tar"], tar_out, cpu)
        zrv_e = timing.best(args.repeats, fresh_directory(zrv_out), [zrv, "e", "-m", "MANY", "OUT\\"], work, cpu)
        zrv_t = timing.best(args.repeats, lambda: None, [zrv, "t", "MANY"], work, cpu)
        extracted = len(os.listdir(zrv_out))
        if extracted != args.files:
            sys.exit(f"zrv e left {extracted} files, not {args.files}")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    where = "unpinned" if cpu is None else f"on CPU {cpu}"
    print(f"{args.files} small members in one directory, best of {args.repeats}, {where}")
    print(f"  zrv a       {archive_seconds:8.3f} s  (one run)")
    print(f"  tar x       {tar_x:8.3f} s")
    print(f"  zrv t       {zrv_t:8.3f} s")
    print(f"  zrv e       {zrv_e:8.3f} s")
    print(f"  e / tar x   {zrv_e / tar_x:8.2f}   (target at most 2)")
    print(f"  e / t       {zrv_e / zrv_t:8.2f}   (target at most 3)")
    print(f"  tar x / t   {tar_x / zrv_t:8.2f}   (what making the same files costs tar, for reference)")


if __name__ == "__main__":
    main()
