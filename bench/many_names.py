#!/usr/bin/env python3
"""Commands given many literal names: `zrv a`, `zrv d` and `zrv e` with every one of N file
names on the command line beside the same command with the one pattern '*.*', on N files and
an archive of N members, each the best of a few runs on one CPU. Run by hand:

    bench/many_names.py ZRV [--files N] [--repeats R] [--cpu C] [--short] [--work DIR]

ZRV is the built program (a Release build without the consistency checks gives the figures
that matter). The names are longer than 8.3 (file_000001.txt), so they are compared whole;
--short makes them 8.3 names (F0000001.TXT). The target is at most 2 for every ratio.
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import timing  # noqa: E402


def main():
    parser = timing.arguments(__doc__.split("\n\n")[0])
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--short", action="store_true", help="8.3 names instead of long ones")
    parser.add_argument("--work", help="where the files are made (default: a new temporary directory)")
    args = parser.parse_args()
    zrv = os.path.abspath(args.zrv)
    cpu = timing.cpu_of(args)
    names = [f"F{i:07d}.TXT" if args.short else f"file_{i:06d}.txt" for i in range(args.files)]

    work = tempfile.mkdtemp(prefix="zrv-many-names-", dir=args.work)
    try:
        source = os.path.join(work, "src")
        os.mkdir(source)
        for i, name in enumerate(names):
            with open(os.path.join(source, name), "wb") as f:
                f.write(f"member {i}\n".encode() * (1 + i % 7))
        archive = os.path.join(work, "MANY.ZRV")
        scratch = os.path.join(work, "SCRATCH.ZRV")
        timing.run([zrv, "a", "-m", "-n", archive, "*.*"], source, cpu)

        def no_scratch():
            if os.path.exists(scratch):
                os.remove(scratch)

        def copy_of_archive():
            shutil.copyfile(archive, scratch)

        out = os.path.join(work, "OUT")

        def fresh_out():
            shutil.rmtree(out, ignore_errors=True)
            os.mkdir(out)

        rows = []
        for letter, prepare, head, cwd in (
                ("a", no_scratch, [zrv, "a", "-m", "-n", scratch], source),
                ("d", copy_of_archive, [zrv, "d", "-m", "-n", scratch], work),
                ("e", fresh_out, [zrv, "e", "-m", "-n", archive, "OUT\\"], work)):
            every = timing.best(args.repeats, prepare, head + names, cwd, cpu)
            if letter == "e" and len(os.listdir(out)) != args.files:
                sys.exit(f"zrv e with every name left {len(os.listdir(out))} files, not {args.files}")
            wildcard = timing.best(args.repeats, prepare, head + ["*.*"], cwd, cpu)
            rows.append((letter, every, wildcard))
        # What starting any program with the names costs, which no program can save.
        start_only = timing.best(args.repeats, lambda: None, [shutil.which("true")] + names, work, cpu)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    where = "unpinned" if cpu is None else f"on CPU {cpu}"
    kind = "8.3" if args.short else "long"
    print(f"{args.files} {kind} names given beside '*.*', {args.files} files and members, "
          f"best of {args.repeats}, {where}")
    for letter, every, wildcard in rows:
        print(f"  zrv {letter}  every name {every:8.3f} s   '*.*' {wildcard:8.3f} s   "
              f"ratio {every / wildcard:5.2f}   (target at most 2)")
    print(f"  true   every name {start_only:8.3f} s   (starting a program with the names, for reference)")


if __name__ == "__main__":
    main()
