#!/usr/bin/env python3
"""Interrupts an extraction at every platform call in turn, through the fault-injection
setting ZRV_FAULT="N:kind", and checks what is left on disk after each run:

  - a file that was being replaced holds either its old bytes or the complete new ones;
  - a new file is either absent or complete;
  - no temporary file of the extraction is left behind;
  - Ctrl-Break ends the run with exit code 2 and "Жммите Ctrl/Break ";
  - a member cut short over an older file leaves that file as it was, its damaged output
    beside it whole or not at all.

Usage: break_sweep.py ZRV"""
import functools
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import zrvfix  # noqa: E402
import zrvtest  # noqa: E402

NEW_OLD = bytes(i * 7 % 256 for i in range(3 * 4096 + 100))
NEW_FRESH = b"abcabcabc"
OLD_BYTES = b"the old file\n"
BREAK_TEXT = "\nЖммите Ctrl/Break \n".encode("cp866")


def make_case(directory):
    archive = (zrvfix.stored(b"SUB\\OLD.TXT", NEW_OLD, stamp=zrvfix.STAMP)
               + zrvfix.lz5(b"FRESH.TXT", NEW_FRESH, packed=bytes([0x07, 0x61, 0x62, 0x63, 0xEE, 0xF3]),
                            stamp=zrvfix.STAMP)
               + b"\0")
    zrvtest.put(directory, "ARC.ZRV", archive)
    zrvtest.put(directory, "OLD.TXT", OLD_BYTES, stamp=315532800)  # 1980: older than the member


def check_left_behind(directory, fault, result):
    problems = []
    names = sorted(os.listdir(directory))
    extra = [n for n in names if n not in ("ARC.ZRV", "OLD.TXT", "FRESH.TXT")]
    if extra:
        problems.append(f"files left behind: {extra}")
    old = zrvtest.read(directory, "OLD.TXT")
    if old is None:
        problems.append("OLD.TXT is gone")
    elif old not in (OLD_BYTES, NEW_OLD):
        problems.append(f"OLD.TXT is half written ({len(old)} bytes)")
    if "FRESH.TXT" in names and zrvtest.read(directory, "FRESH.TXT") != NEW_FRESH:
        problems.append("FRESH.TXT is half written")
    if result.returncode not in (0, 1, 2):
        problems.append(f"exit code {result.returncode}")
    if fault.endswith("break") and result.returncode == 2 and not result.stderr.endswith(BREAK_TEXT):
        problems.append(f"stderr ends {result.stderr[-40:]!r}")
    return problems


def attempt(zrv, fault):
    """One extraction under the fault, in a folder of its own."""
    with zrvtest.scratch("zrv-sweep-") as work:
        make_case(work)
        result = zrvtest.run(zrv, ["e", "-m", "ARC.ZRV"], work, env={"ZRV_FAULT": fault}, timeout=30)
        problems = check_left_behind(work, fault, result)
        if not zrvtest.met_fault(fault, result):
            # Past the last platform call: the run completed and must have done all its work.
            if result.returncode != 0 or zrvtest.read(work, "OLD.TXT") != NEW_OLD:
                problems.append("an uninterrupted run did not finish")
        return problems, result


CUT_PART = bytes(i * 11 % 256 for i in range(5000))


def attempt_damaged(zrv, fault):
    """A member cut short over an older file, under the fault: the old file stays as it was,
    and the damaged output is either missing or whole beside it as OLD.TXT.BAD."""
    with zrvtest.scratch("zrv-sweep-") as work:
        zrvtest.put(work, "CUT.ZRV", zrvfix.header(b"OLD.TXT", b"-zv0-", 9000, 9000, 0, stamp=zrvfix.STAMP)
                    + CUT_PART)
        zrvtest.put(work, "OLD.TXT", OLD_BYTES, stamp=315532800)
        result = zrvtest.run(zrv, ["e", "-m", "CUT.ZRV"], work, env={"ZRV_FAULT": fault}, timeout=30)
        problems = []
        names = sorted(os.listdir(work))
        if [n for n in names if n not in ("CUT.ZRV", "OLD.TXT", "OLD.TXT.BAD")]:
            problems.append(f"files left behind: {names}")
        if zrvtest.read(work, "OLD.TXT") != OLD_BYTES:
            problems.append("the old file changed")
        if "OLD.TXT.BAD" in names and zrvtest.read(work, "OLD.TXT.BAD") != CUT_PART:
            problems.append("the damaged output kept beside it is half written")
        if not zrvtest.met_fault(fault, result) and (result.returncode != 1 or "OLD.TXT.BAD" not in names):
            problems.append("an uninterrupted run did not keep the damaged output")
        return problems, result


def main():
    zrv = os.path.abspath(sys.argv[1])
    failures = []
    for scenario, label in ((attempt, ""), (attempt_damaged, "damaged member over an old file, ")):
        found, calls = zrvtest.sweep("break", functools.partial(scenario, zrv), 3000, label)
        failures += found + zrvtest.sweep("write", functools.partial(scenario, zrv), calls, label)[0]
    zrvtest.finish(failures)


if __name__ == "__main__":
    main()
