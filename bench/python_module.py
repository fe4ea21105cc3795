#!/usr/bin/env python3
"""The Python module on the corpus archive: every member read from Python beside `zrv t`, and
extractall beside `zrv e -x`, with `gzip -dc` of the same files as the reference, each the best of
a few runs on one CPU. Run by hand:

    bench/python_module.py ZRV [--corpus DIR] [--python PYTHON] [--repeats R] [--cpu C] [--work DIR]

ZRV is the built program (a Release build without the consistency checks gives the figures
that matter); PYTHON (default: this one) has the module zrv installed (`pip install .`), whose
library should be built as ZRV is. The target is at most 1.1 times the program's time.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import timing  # noqa: E402

# Each runs in a new interpreter, as a script would: the start of Python and of the module count.
READ_ALL = """
import os, sys, zrv
with zrv.ZrvFile(sys.argv[1], threads=len(os.sched_getaffinity(0))) as archive:
    for info in archive.infolist():
        archive.read(info)
"""
EXTRACT_ALL = """
import os, sys, zrv
with zrv.ZrvFile(sys.argv[1], threads=len(os.sched_getaffinity(0))) as archive:
    missed = [done for done in archive.extractall(sys.argv[2]) if done.outcome != "extracted"]
sys.exit(1 if missed else 0)
"""


def fresh_directory(path):
    def prepare():
        shutil.rmtree(path, ignore_errors=True)
    return prepare


# Where zrv e and extractall write: the one is named in DOS form, the other as the host spells it.
PROGRAM_OUT, MODULE_OUT = "ZRVOUT", "module-out"


def main():
    parser = timing.arguments(__doc__.split("\n\n")[0])
    default_corpus = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "corpus")
    parser.add_argument("--corpus", default=os.path.normpath(default_corpus))
    parser.add_argument("--python", default=sys.executable)
    parser.add_argument("--work", help="where the archive is made (default: a new temporary directory)")
    args = parser.parse_args()
    zrv = os.path.abspath(args.zrv)
    python = os.path.abspath(args.python)
    cpu = timing.cpu_of(args)

    work = tempfile.mkdtemp(prefix="zrv-python-", dir=args.work)
    try:
        shutil.copytree(args.corpus, os.path.join(work, "corpus"))
        timing.run([zrv, "a", "-r", "-m", "-n", "CORPUS", "corpus/*.*"], work, cpu)
        subprocess.run(["tar", "czf", "corpus.tar.gz", "corpus"], cwd=work, check=True)
        archive = os.path.join(work, "CORPUS.ZRV")
        program_out, module_out = os.path.join(work, PROGRAM_OUT), os.path.join(work, MODULE_OUT)

        gzip = timing.best(args.repeats, lambda: None, ["sh", "-c", "gzip -dc corpus.tar.gz >/dev/null"], work, cpu)
        zrv_t = timing.best(args.repeats, lambda: None, [zrv, "t", "CORPUS"], work, cpu)
        start = timing.best(args.repeats, lambda: None, [python, "-c", "import zrv"], work, cpu)
        read = timing.best(args.repeats, lambda: None, [python, "-c", READ_ALL, archive], work, cpu)
        zrv_e = timing.best(args.repeats, fresh_directory(program_out),
                            [zrv, "e", "-x", "-m", "-n", "CORPUS", PROGRAM_OUT + "\\"], work, cpu)
        extract = timing.best(args.repeats, fresh_directory(module_out),
                              [python, "-c", EXTRACT_ALL, archive, module_out], work, cpu)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    where = "unpinned" if cpu is None else f"on CPU {cpu}"
    print(f"the corpus archive ({args.corpus}), best of {args.repeats}, {where}")
    for name, seconds in [("gzip -dc", gzip), ("zrv t", zrv_t), ("import zrv", start), ("read every member", read),
                          ("zrv e -x", zrv_e), ("extractall", extract)]:
        print(f"  {name:18} {seconds:8.3f} s  {seconds / gzip:6.2f} x gzip")
    print(f"  read / t           {read / zrv_t:8.2f}   (target at most 1.1)")
    print(f"  extractall / e     {extract / zrv_e:8.2f}   (target at most 1.1)")
    # The interpreter's start and the module's import, which a longer script pays once.
    print(f"  the same less the start of Python and the import:")
    print(f"  read / t           {(read - start) / zrv_t:8.2f}")
    print(f"  extractall / e     {(extract - start) / zrv_e:8.2f}")


if __name__ == "__main__":
    main()
