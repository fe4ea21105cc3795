#!/usr/bin/env python3
"""Reading on past damage: `zrv t --salvage` of an archive of the corpus with 20 damaged headers
beside `zrv t` of the intact archive, each the best wall time of a few runs, on one thread and
on the default number. The archive holds the corpus three times over (three directories), so
that 20 of its members can lose their headers; each of those headers gets one flipped checksum
bit, and the search then runs over the packed data behind it instead of the decoder. `t
--salvage` of the intact archive shows what the option costs where nothing is damaged. Run by
hand:

    bench/salvage.py ZRV [--corpus DIR] [--repeats R] [--work DIR]

ZRV is the built program (a Release build without the consistency checks gives the figures that
matter). The target: the damaged archive's `t --salvage` at most 1.5 times the intact one's `t`.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

DAMAGED_HEADERS = 20
TARGET = 1.5


def run(zrv, args, cwd, threads):
    """Seconds of wall time of one run; stops the benchmark when zrv fails (exit code 2)."""
    env = dict(os.environ, LC_ALL="C")
    if threads:
        env["ZRV_THREADS"] = str(threads)
    start = time.perf_counter()
    result = subprocess.run([zrv, *args], cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, env=env)
    seconds = time.perf_counter() - start
    if result.returncode not in (0, 1):
        sys.exit(f"zrv {' '.join(args)} failed with exit code {result.returncode}:\n"
                 f"{result.stderr.decode(errors='replace')[-2000:]}")
    return seconds


def best(repeats, zrv, args, cwd, threads):
    return min(run(zrv, args, cwd, threads) for _ in range(repeats))


def header_offsets(data):
    """Where each member's header stands, from the first byte to the end marker."""
    offsets, at = [], 0
    while at < len(data) and data[at] != 0:
        offsets.append(at)
        size = data[at]
        packed = struct.unpack_from("<I", data, at + 7)[0]
        at += size + 2 + packed
    return offsets


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zrv")
    parser.add_argument("--corpus", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                         "..", "..", "shared", "corpus"))
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--work")
    options = parser.parse_args()
    zrv = os.path.abspath(options.zrv)
    work = tempfile.mkdtemp(prefix="zrv-salvage-", dir=options.work)
    try:
        for copy in ("A", "B", "C"):
            shutil.copytree(options.corpus, os.path.join(work, "TREE", copy))
        subprocess.run([zrv, "a", "-r", "-n", "INTACT", "TREE/*.*"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=dict(os.environ, LC_ALL="C"))
        data = bytearray(open(os.path.join(work, "INTACT.ZRV"), "rb").read())
        offsets = header_offsets(data)
        if len(offsets) <= DAMAGED_HEADERS:
            sys.exit(f"the archive holds {len(offsets)} members: too few to damage {DAMAGED_HEADERS}")
        # Spread over the archive, the first header kept (it is found before any walk).
        step = (len(offsets) - 1) / DAMAGED_HEADERS
        damaged = [offsets[1 + int(i * step)] for i in range(DAMAGED_HEADERS)]
        for at in damaged:
            data[at + 1] ^= 1
        open(os.path.join(work, "DAMAGED.ZRV"), "wb").write(data)
        print(f"{len(offsets)} members, {len(data):,} bytes; {len(damaged)} headers damaged")

        for threads in (1, None):
            label = "1 thread" if threads else "default threads"
            intact = best(options.repeats, zrv, ["t", "-n", "INTACT"], work, threads)
            salvage_intact = best(options.repeats, zrv, ["t", "-n", "--salvage", "INTACT"], work, threads)
            salvage = best(options.repeats, zrv, ["t", "-n", "--salvage", "DAMAGED"], work, threads)
            ratio = salvage / intact
            print(f"{label:>15}: t intact {intact:.3f} s, t --salvage intact {salvage_intact:.3f} s, "
                  f"t --salvage damaged {salvage:.3f} s = {ratio:.2f} x t intact "
                  f"({'within' if ratio <= TARGET else 'beyond'} the target of {TARGET} x)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
