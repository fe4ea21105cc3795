#!/usr/bin/env python3
"""Standard output is a pipe whose reader has gone (as in `zrv l ARC | head`): the run ends at
the first write that meets it, with exit code 2 and no message, since nobody reads one; the
clean-up is the one Ctrl-Break gets. A listing, printed member data and the usage screen end
so, and an update that meets the closed pipe half-way leaves the archive as it was and no file
of its own behind.

Usage: closed_pipe.py ZRV"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import zrvtest  # noqa: E402

ZRV = os.path.abspath(sys.argv[1])
CANNOT_WRITE = "Файл не пишется".encode("cp866")
problems = []


def into_closed_pipe(args, cwd):
    """zrv with args, its standard output a pipe whose read end is closed before it starts."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    try:
        return subprocess.run([ZRV, *args], cwd=cwd, env=zrvtest.clean_env(), stdin=subprocess.DEVNULL,
                              stdout=write_end, stderr=subprocess.PIPE, timeout=60)
    finally:
        os.close(write_end)


def check(what, run):
    if run.returncode != 2:
        problems.append(f"{what}: exit code {run.returncode}, expected 2")
    if CANNOT_WRITE in run.stderr or b"stdout" in run.stderr:
        problems.append(f"{what}: a message on standard error: {run.stderr!r}")


def main():
    with zrvtest.scratch("zrv-pipe-") as work:
        zrvtest.put(work, "A.TXT", b"data\n" * 1000)
        zrvtest.run(ZRV, ["a", "-n", "X", "A.TXT"], work)
        for args in (["l", "X"], ["p", "X", "A.TXT"], []):
            check(f"zrv {' '.join(args)}", into_closed_pipe(args, work))

        # The names that a prints fill standard output's buffer long before the end.
        for i in range(600):
            zrvtest.put(work, f"MANY/F{i}.TXT", b"file %d\n" % i)
        with open(os.path.join(work, "X.ZRV"), "rb") as f:
            before = f.read()
        check("zrv a", into_closed_pipe(["a", "-n", "X", "MANY/*.*"], work))
        with open(os.path.join(work, "X.ZRV"), "rb") as f:
            if f.read() != before:
                problems.append("zrv a: the archive changed")
        left = sorted(set(os.listdir(work)) - {"A.TXT", "X.ZRV", "MANY"})
        if left:
            problems.append(f"zrv a: left behind {left}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
