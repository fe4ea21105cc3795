#!/usr/bin/env python3
"""The screen when a write fails part-way (the file size limit, ulimit -f, met at many points):
a and e show the same progress marks, text and exit code at one thread and at eight. e of a
frozen member shows a mark for each block up to the one whose write failed (its mark comes
before its write), and of a stored member one for each block written (the copy's mark comes
after the write)."""
import os
import random
import resource
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import zrvtest  # noqa: E402

MARK = b"\xdb"
STAMP = 900000000
# Text that freezes to about a third, and bytes that do not freeze at all.
TEXT = b"".join(b"%06d a line of text that freezes, %d\n" % (i, i * 7 % 1000) for i in range(6000))
NOISE = random.Random(3).randbytes(100000)
FILES = {"A.TXT": TEXT, "B.BIN": NOISE, "C.TXT": TEXT[:50000]}


def run_limited(zrv, args, cwd, limit, threads):
    def set_limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return subprocess.run([zrv, *args], cwd=cwd, env=zrvtest.clean_env({"ZRV_THREADS": threads}),
                          stdin=subprocess.DEVNULL, capture_output=True, preexec_fn=set_limit, timeout=60)


def screens(zrv, prepare, args, limit):
    """The exit code and the error stream at one thread and at eight, each in a fresh folder."""
    seen = {}
    for threads in ("1", "8"):
        with zrvtest.scratch("zrv-marks-") as work:
            prepare(work)
            result = run_limited(zrv, args, work, limit, threads)
            seen[threads] = (result.returncode, result.stdout, result.stderr)
    return seen


def put_files(work):
    for name, data in FILES.items():
        zrvtest.put(work, name, data, STAMP)


def put_archive(archive):
    def prepare(work):
        zrvtest.put(work, "ARC.ZRV", archive)
    return prepare


def main():
    zrv = os.path.abspath(sys.argv[1])
    problems = []
    with zrvtest.scratch("zrv-marks-") as work:
        put_files(work)
        if zrvtest.run(zrv, ["a", "-n", "ARC", *FILES], work).returncode != 0:
            raise SystemExit("could not make the archive")
        archive = zrvtest.read(work, "ARC.ZRV")
    # The new archive of a reaches about 105 KB; A.TXT is 59 blocks frozen, B.BIN 25 stored.
    for what, prepare, args, limits, marks_due in (
            ("a", put_files, ["a", "ARC", *FILES], range(1000, 110000, 7000), None),
            ("e of a frozen member", put_archive(archive), ["e", "-m", "ARC", "A.TXT"], range(1000, 240000, 13000),
             lambda limit: limit // 4096 + 1),
            ("e of a stored member", put_archive(archive), ["e", "-m", "ARC", "B.BIN"], range(1000, 100000, 9000),
             lambda limit: limit // 4096)):
        for limit in limits:
            seen = screens(zrv, prepare, args, limit)
            if seen["1"] != seen["8"]:
                problems.append(f"{what} under a limit of {limit} bytes: at 8 threads exit code {seen['8'][0]}, "
                                f"{seen['8'][2].count(MARK)} marks; at 1 thread {seen['1'][0]}, "
                                f"{seen['1'][2].count(MARK)} marks")
            marks = seen["1"][2].count(MARK)
            if marks_due and (seen["1"][0] != 2 or marks != marks_due(limit)):
                problems.append(f"{what} under a limit of {limit} bytes: exit code {seen['1'][0]}, {marks} marks, "
                                f"not {marks_due(limit)}")
    zrvtest.finish(problems)


if __name__ == "__main__":
    main()
