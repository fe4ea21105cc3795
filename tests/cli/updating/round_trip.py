#!/usr/bin/env python3
"""Round trips through the updating commands: files of many shapes are added with a, listed
with l, extracted with e and compared byte for byte; then some are changed and u, d and f run
on the same archive, and the members are compared again. Several members are frozen in one
run, so state the freeze encoder carries from one member to the next is covered too.

Usage: round_trip.py ZRV"""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import zrvtest  # noqa: E402

rng = random.Random(1989)
TEXT = b"".join(b"%d: the quick brown fox jumps over the lazy dog %d times\n" % (i, i * 7) for i in range(9000))
SHAPES = {
    "EMPTY.DAT": b"",
    "ONE.DAT": b"Z",
    "SIXTY.DAT": b"ab" * 30,
    "RANDOM.BIN": bytes(rng.getrandbits(8) for _ in range(70000)),  # does not shrink, 18 blocks
    "TEXT.TXT": TEXT,                                               # more than 64 blocks
    "RUNS.BIN": b"\0" * 50000 + b"\xff" * 50000,
    "BINARY.EXE": bytes((i * i >> 3) & 0xFF for i in range(40000)),
    "SKEWED.BIN": bytes(rng.choice(b"aaaaaaaaaaaaaaab") for _ in range(30000)),
}
STAMP = 700000000  # 1992


def listed_sizes(zrv, directory):
    """Name to original size, from the listing."""
    out = zrvtest.run(zrv, ["l", "ARC"], directory).stdout.decode("cp866")
    sizes = {}
    for line in out.splitlines():
        words = line.split()
        if len(words) >= 3 and words[0] in SHAPES:
            sizes[words[0]] = int(words[1])
    return sizes


def main():
    zrv = os.path.abspath(sys.argv[1])
    failures = []
    with zrvtest.scratch("zrv-round-") as work:
        src = os.path.join(work, "SRC")
        os.mkdir(src)
        for name, data in SHAPES.items():
            zrvtest.put(src, name, data, STAMP)
        result = zrvtest.run(zrv, ["a", "-n", "ARC", "SRC/"], work)
        if result.returncode != 0:
            failures.append(f"a failed: {result.stderr!r}")
        want = dict(SHAPES)
        if listed_sizes(zrv, work) != {name: len(data) for name, data in want.items()}:
            failures.append(f"l lists {listed_sizes(zrv, work)}")
        if zrvtest.extracted(zrv, work, "ARC.ZRV", ["-m", "-n"]) != want:
            failures.append("a then e: members differ from the files")
        if zrvtest.run(zrv, ["t", "-n", "ARC"], work).returncode != 0:
            failures.append("t reports damage after a")

        # Change two files, add one; u replaces and inserts, the rest is copied unchanged.
        zrvtest.put(src, "TEXT.TXT", TEXT[::-1], STAMP + 100)
        zrvtest.put(src, "ONE.DAT", b"YY", STAMP + 100)
        zrvtest.put(src, "NEW.TXT", TEXT[:5000], STAMP + 100)
        want.update({"TEXT.TXT": TEXT[::-1], "ONE.DAT": b"YY", "NEW.TXT": TEXT[:5000]})
        zrvtest.run(zrv, ["u", "-n", "ARC", "SRC/"], work)
        if zrvtest.extracted(zrv, work, "ARC.ZRV", ["-m", "-n"]) != want:
            failures.append("u then e: members differ from the files")

        # d leaves two out; f brings one member up to date from the home directory SRC\.
        zrvtest.run(zrv, ["d", "ARC", "RUNS.BIN", "SIXTY.DAT"], work)
        del want["RUNS.BIN"], want["SIXTY.DAT"]
        zrvtest.put(src, "BINARY.EXE", SHAPES["BINARY.EXE"][::-1], STAMP + 200)
        want["BINARY.EXE"] = SHAPES["BINARY.EXE"][::-1]
        zrvtest.run(zrv, ["f", "-n", "ARC", "SRC\\"], work)
        if zrvtest.extracted(zrv, work, "ARC.ZRV", ["-m", "-n"]) != want:
            failures.append("d and f then e: members differ from the files")
        if zrvtest.run(zrv, ["t", "-n", "ARC"], work).returncode != 0:
            failures.append("t reports damage after u, d and f")
    zrvtest.finish(failures)


if __name__ == "__main__":
    main()
