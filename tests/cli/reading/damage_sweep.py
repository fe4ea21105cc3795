#!/usr/bin/env python3
"""Lists, tests and extracts damaged archives: every byte of a small archive changed in turn,
and the archive cut off at every length, also reading on past damage (--salvage) and
repairing. Each run must end with one of the program's own exit codes (never a signal or a
hang), extraction must create nothing outside its directory, and a salvaging test names no
member twice.

Usage: damage_sweep.py ZRV"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import zrvfix  # noqa: E402
import zrvtest  # noqa: E402


def base_archive():
    return (zrvfix.stored(b"SUB\\A.TXT", b"stored data\n", stamp=zrvfix.STAMP)
            + zrvfix.lz5(b"B.TXT", b"abcabcabc", packed=bytes([0x07, 0x61, 0x62, 0x63, 0xEE, 0xF3]),
                         stamp=zrvfix.STAMP)
            + zrvfix.header(b"C.TXT", b"-zv1-", 4, 3, 0x9738, stamp=zrvfix.STAMP) + bytes([0xF6, 0xFB, 0xBD, 0xE0])
            + b"\0")


def variants(data):
    for i in range(len(data)):
        for delta in (1, 0x80):
            damaged = bytearray(data)
            damaged[i] = (damaged[i] + delta) & 0xFF
            yield f"byte {i} + {delta}", bytes(damaged)
    for length in range(len(data)):
        yield f"cut at {length}", data[:length]


def main():
    zrv = os.path.abspath(sys.argv[1])
    failures = []
    with zrvtest.scratch("zrv-damage-") as top:
        work = os.path.join(top, "work")
        for what, data in variants(base_archive()):
            zrvtest.put(work, "ARC.ZRV", data)
            for command in (["l"], ["t"], ["e", "-x", "-m", "-c"], ["l", "--salvage"], ["t", "-n", "--salvage"],
                            ["e", "-x", "-m", "-c", "--salvage"], ["--repair"]):
                args = command + ["ARC.ZRV"] + (["NEW.ZRV"] if command == ["--repair"] else [])
                result = zrvtest.run(zrv, args, work, timeout=30)
                if result.returncode not in (0, 1, 2):
                    failures.append(f"{what}: {command[0]} ended with {result.returncode}: {result.stderr[-200:]!r}")
                if command[0] == "t":
                    named = [line.split(b" ")[0] for line in result.stdout.splitlines()[2:]]
                    if len(named) != len(set(named)):
                        failures.append(f"{what}: {' '.join(command)} named a member twice: {named}")
                if os.path.exists(os.path.join(work, "NEW.ZRV")):
                    os.remove(os.path.join(work, "NEW.ZRV"))
            outside = [n for n in os.listdir(top) if n != "work"]
            if outside:
                failures.append(f"{what}: created outside its directory: {outside}")
            shutil.rmtree(work)
            for name in outside:
                shutil.rmtree(os.path.join(top, name), ignore_errors=True)
    zrvtest.finish(failures)


if __name__ == "__main__":
    main()
