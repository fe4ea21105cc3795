#!/usr/bin/env python3
"""The helpers help: at four threads, every member that a, u and f freeze and that t, p and
e -m melt is one the helpers had a job for, and that job was the member's. A forecast that
makes no jobs, or the wrong ones, leaves the archives and the screen as they are and would
pass every other test, only slower; here it fails.

What the pool found for each member comes from the counts the test build writes where
ZRV_AHEAD_COUNTS says (ahead/ahead_counts.h). They are settled by what the source made, not by
when: a member the main thread came to before its job was made is late, one for which no job
was ever made is missed. Which members end up taken, the main thread's own (a job it found not
started) or late depends on the timing; missed, unused and refused jobs do not. The tree holds
only members the helpers can take: no empty files, nothing that ends up stored. e -m, into a
folder of nothing but its own output, takes every helper's job as the file the helper wrote:
a helper that melts into memory again, or a file the main thread copies, fails it.

Usage: helpers_take_every_member.py ZRV"""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import zrvtest  # noqa: E402

OLD_STAMP = 600000000  # 1989
NEW_STAMP = 900000000  # 1998
WORDS = [b"alpha", b"beta", b"gamma", b"delta", b"epsilon", b"\r\n"]


def text(rng, size):
    """size bytes of words, which freeze well."""
    out = bytearray()
    while len(out) < size:
        out += rng.choice(WORDS) + b" "
    return bytes(out[:size])


def tree():
    """Short members that hang on the bytes carried from the one before, middling ones, ones
    that start before the others, and one frozen into a scratch file; in two folders."""
    rng = random.Random(7)
    sizes = [60, 90, 118, 119, 300, 2000, 9000, 33000, 70000, 200000, 3 << 20]
    files = {}
    for folder, letter in (("", "F"), ("SUB\\", "G")):  # names of their own: e leaves out the folders
        for i, size in enumerate(sizes):
            if folder and size > 300000:
                continue
            files[f"{folder}{letter}{i:02d}.TXT"] = text(rng, size)
    return files


def counts_of(zrv, args, cwd, report):
    """The counts line of one run at four threads, as a dict with the coding under "coding"."""
    if os.path.exists(report):
        os.remove(report)
    result = zrvtest.run(zrv, args, cwd, env={"ZRV_THREADS": "4", "ZRV_AHEAD_COUNTS": report}, timeout=120)
    if result.returncode != 0:
        raise SystemExit(f"{' '.join(args)}: exit code {result.returncode}: {result.stderr[-300:]!r}")
    if not os.path.exists(report):
        return None
    with open(report) as f:
        coding, *pairs = f.read().split()
    found = {name: int(value) for name, value in (pair.split("=") for pair in pairs)}
    found["coding"] = coding
    return found


def problems_of(title, found, coding, steps, linked):
    if found is None:
        return [f"{title}: no counts written (is this a build with ZRV_FAULT_INJECTION?)"]
    problems = []
    expected = {"coding": coding, "steps": steps, "missed": 0, "unused": 0, "refused": 0}
    expected["files"] = found["taken"] if linked else 0
    for name, value in expected.items():
        if found[name] != value:
            problems.append(f"{title}: {name} {found[name]}, not {value}")
    if found["taken"] + found["own"] + found["late"] + found["missed"] != found["steps"]:
        problems.append(f"{title}: the members do not add up: {found}")
    return problems


def main():
    zrv = os.path.abspath(sys.argv[1])
    files = tree()
    names = sorted(files)
    failures = []
    with zrvtest.scratch() as top:
        work = os.path.join(top, "WORK")
        out = os.path.join(top, "OUT")
        os.mkdir(out)
        report = os.path.join(top, "COUNTS.TXT")
        for name, data in files.items():
            zrvtest.put(work, name, data, OLD_STAMP)

        def newer(chosen):
            for name in chosen:
                zrvtest.put(work, name, b"new " + files[name], NEW_STAMP)

        # (what, arguments, folder, done before, coding, members, the helpers' files taken)
        runs = [
            ("a -r", ["a", "-r", "ARC", "*.*"], work, None, "freeze", len(names), False),
            ("t", ["t", "ARC"], work, None, "melt", len(names), False),
            ("p", ["p", "ARC"], work, None, "melt", len(names), False),
            ("e -m", ["e", "-m", os.path.join("..", "WORK", "ARC")], out, None, "melt", len(names), True),
            ("u -r of every other file", ["u", "-r", "ARC", "*.*"], work, lambda: newer(names[::2]), "freeze",
             len(names[::2]), False),
            ("f of the others", ["f", "ARC"], work, lambda: newer(names[1::2]), "freeze", len(names[1::2]), False),
            ("t after the updates", ["t", "ARC"], work, None, "melt", len(names), False),
        ]
        for title, args, cwd, before, coding, steps, linked in runs:
            if before:
                before()
            failures += problems_of(title, counts_of(zrv, args, cwd, report), coding, steps, linked)
    zrvtest.finish(failures)


if __name__ == "__main__":
    main()
