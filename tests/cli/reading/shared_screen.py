#!/usr/bin/env python3
"""Standard output and the error stream sent to one place. Into a pipe the error stream's text
is held until a line end (and standard output is buffered); into a regular file it is written at
once, as it always was. Both must give the same bytes in the same order:

  - t and e of many members, whose lines fill standard output's buffer more than once, and of a
    member of many blocks, whose marks come between them;
  - e answering its questions about existing files;
  - a fatal error or a Ctrl-Break planted at each platform call of e, right after a mark, a
    name or a question among them.

And the screen stays live: a question is on it before its answer is awaited (the answer is
typed only once the question has been read from the error stream), and the marks of a member
that takes most of a second to freeze come while it is frozen, not with the line end after it.

Usage: shared_screen.py ZRV"""
import base64
import os
import random
import select
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import zrvtest  # noqa: E402

STAMP = 900000000
BIG = b"".join(b"%06d a line of text that freezes, %d\n" % (i, i * 7 % 1000) for i in range(12000))  # 105 blocks
SMALL = {f"F{i:03d}.TXT": b"small file %d\n" % i for i in range(300)}
QUESTION = "Переписать?[Y/N] ".encode("cp866")
MARK = b"\xdb"  # in the C locale the texts come as their CP866 bytes


def screen(zrv, args, cwd, into_pipe, stdin=None, fault=None):
    """The exit code and the bytes of both streams, sent into one pipe or into one file."""
    env = zrvtest.clean_env({"ZRV_FAULT": fault} if fault else None)
    if into_pipe:
        result = subprocess.run([zrv, *args], cwd=cwd, env=env, input=stdin, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, stdin=None if stdin else subprocess.DEVNULL, timeout=60)
        return result.returncode, result.stdout
    shared = os.path.join(os.path.dirname(cwd), "SCREEN.TXT")
    with open(shared, "wb") as out:
        code = subprocess.run([zrv, *args], cwd=cwd, env=env, input=stdin, stdout=out, stderr=out,
                              stdin=None if stdin else subprocess.DEVNULL, timeout=60).returncode
    with open(shared, "rb") as f:
        return code, f.read()


def compare(zrv, label, args, prepare, stdin=None, fault=None):
    """The problems when the pipe's screen differs from the file's, each run in a fresh folder,
    and the exit code."""
    seen = []
    for into_pipe in (False, True):
        with zrvtest.scratch("zrv-screen-") as work:
            cwd = os.path.join(work, "RUN")
            os.mkdir(cwd)
            prepare(cwd)
            seen.append(screen(zrv, args, cwd, into_pipe, stdin, fault))
    (file_code, file_bytes), (pipe_code, pipe_bytes) = seen
    if seen[0] == seen[1]:
        return [], file_code
    at = next((i for i, (a, b) in enumerate(zip(file_bytes, pipe_bytes)) if a != b),
              min(len(file_bytes), len(pipe_bytes)))
    return [f"{label}: into a file exit {file_code}, {file_bytes[max(at - 30, 0):at + 30]!r}; "
            f"into a pipe exit {pipe_code}, {pipe_bytes[max(at - 30, 0):at + 30]!r} (from byte {at})"], file_code


def question_shown_before_the_answer(zrv, archive):
    """The problem when e's question does not reach the error stream while it waits."""
    with zrvtest.scratch("zrv-screen-") as work:
        zrvtest.put(work, "ARC.ZRV", archive)
        zrvtest.put(work, "BIG.TXT", b"old\n", STAMP - 1000)
        run = subprocess.Popen([zrv, "e", "ARC", "BIG.TXT"], cwd=work, env=zrvtest.clean_env(),
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        shown = b""
        while QUESTION not in shown and select.select([run.stderr], [], [], 10)[0]:
            more = os.read(run.stderr.fileno(), 4096)
            if not more:
                break
            shown += more
        run.communicate(b"y", timeout=60)
        if QUESTION not in shown:
            return [f"e: the question was not on the error stream while it waited, only {shown[-60:]!r}"]
        return []


def marks_come_while_frozen(zrv):
    """The problem when a long member's first mark reaches the error stream only as the run
    ends."""
    with zrvtest.scratch("zrv-screen-") as work:
        zrvtest.put(work, "LONG.TXT", base64.encodebytes(random.Random(5).randbytes(9 << 20)))
        run = subprocess.Popen([zrv, "a", "LONG", "LONG.TXT"], cwd=work, env=zrvtest.clean_env(),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        shown, first_mark = b"", None
        while first_mark is None and select.select([run.stderr], [], [], 60)[0]:
            more = os.read(run.stderr.fileno(), 4096)
            if not more:
                break
            shown += more
            if MARK in shown:
                first_mark = time.monotonic()
        run.communicate(timeout=60)
        ended = time.monotonic()
        if first_mark is None or ended - first_mark < 0.1:
            return ["a: no mark of LONG.TXT came before its last 0.1 s"]
        return []


def main():
    zrv = os.path.abspath(sys.argv[1])
    with zrvtest.scratch("zrv-screen-") as work:
        for name, data in SMALL.items():
            zrvtest.put(work, name, data, STAMP)
        zrvtest.put(work, "BIG.TXT", BIG, STAMP)
        if zrvtest.run(zrv, ["a", "-n", "ARC", "*.*"], work).returncode != 0:
            raise SystemExit("could not make the archive")
        if zrvtest.run(zrv, ["a", "-n", "FEW", "BIG.TXT", "F00?.TXT"], work).returncode != 0:
            raise SystemExit("could not make the archive")
        archive, few = zrvtest.read(work, "ARC.ZRV"), zrvtest.read(work, "FEW.ZRV")

    def with_archive(bytes_):
        return lambda cwd: zrvtest.put(cwd, "ARC.ZRV", bytes_)

    def with_old_files(cwd):
        zrvtest.put(cwd, "ARC.ZRV", few)
        for name in ("BIG.TXT", "F001.TXT", "F003.TXT", "F005.TXT"):
            zrvtest.put(cwd, name, b"old\n", STAMP - 1000)

    problems = []
    problems += compare(zrv, "t", ["t", "ARC"], with_archive(archive))[0]
    problems += compare(zrv, "e", ["e", "ARC"], with_archive(archive))[0]
    problems += compare(zrv, "e with questions", ["e", "ARC"], with_old_files, stdin=b"ynyn")[0]

    def attempt(fault):
        found, code = compare(zrv, "e with questions", ["e", "ARC"], with_old_files, stdin=b"ynyn", fault=fault)
        return found, subprocess.CompletedProcess([], code)
    found, last = zrvtest.sweep("break", attempt, 2000)
    problems += found + zrvtest.sweep("write", attempt, last)[0]
    problems += question_shown_before_the_answer(zrv, few)
    problems += marks_come_while_frozen(zrv)
    zrvtest.finish(problems)


if __name__ == "__main__":
    main()
