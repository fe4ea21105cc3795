#!/usr/bin/env python3
"""Interrupts an extraction at every platform call in turn, through the fault-injection
setting ZRV_FAULT="N:kind", and checks what is left on disk after each run:

  - a file that was being replaced holds either its old bytes or the complete new ones;
  - a new file is either absent or complete;
  - no temporary file of the extraction is left behind;
  - Ctrl-Break ends the run with exit code 2 and "Жммите Ctrl/Break ".

Usage: break_sweep.py ZRV"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import zrvfix  # noqa: E402

NEW_OLD = bytes(i * 7 % 256 for i in range(3 * 4096 + 100))
NEW_FRESH = b"abcabcabc"
OLD_BYTES = b"the old file\n"
BREAK_TEXT = "\nЖммите Ctrl/Break \n".encode("cp866")


def make_case(directory):
    archive = (zrvfix.stored(b"SUB\\OLD.TXT", NEW_OLD, stamp=zrvfix.STAMP)
               + zrvfix.lz5(b"FRESH.TXT", NEW_FRESH, packed=bytes([0x07, 0x61, 0x62, 0x63, 0xEE, 0xF3]),
                            stamp=zrvfix.STAMP)
               + b"\0")
    with open(os.path.join(directory, "ARC.ZRV"), "wb") as f:
        f.write(archive)
    with open(os.path.join(directory, "OLD.TXT"), "wb") as f:
        f.write(OLD_BYTES)
    os.utime(os.path.join(directory, "OLD.TXT"), (0, 315532800))  # 1980: older than the member


def check_left_behind(directory, fault, result):
    problems = []
    names = sorted(os.listdir(directory))
    extra = [n for n in names if n not in ("ARC.ZRV", "OLD.TXT", "FRESH.TXT")]
    if extra:
        problems.append(f"files left behind: {extra}")
    old = open(os.path.join(directory, "OLD.TXT"), "rb").read() if "OLD.TXT" in names else None
    if old is None:
        problems.append("OLD.TXT is gone")
    elif old not in (OLD_BYTES, NEW_OLD):
        problems.append(f"OLD.TXT is half written ({len(old)} bytes)")
    if "FRESH.TXT" in names and open(os.path.join(directory, "FRESH.TXT"), "rb").read() != NEW_FRESH:
        problems.append("FRESH.TXT is half written")
    if result.returncode not in (0, 1, 2):
        problems.append(f"exit code {result.returncode}")
    if fault.endswith("break") and result.returncode == 2 and not result.stderr.endswith(BREAK_TEXT):
        problems.append(f"stderr ends {result.stderr[-40:]!r}")
    return problems


def sweep(zrv, kind, last=3000):
    """Runs with the fault at call 1, 2, ... until a run no longer meets it (for breaks) or up
    to the call given; returns the failures and the last call number tried."""
    failures = []
    for call in range(1, last + 1):
        work = tempfile.mkdtemp(prefix="zrv-sweep-")
        try:
            make_case(work)
            fault = f"{call}:{kind}"
            env = dict(os.environ, LC_ALL="C", ZRV_FAULT=fault)
            env.pop("ZORVA", None)
            env.pop("TMP", None)
            result = subprocess.run([zrv, "e", "-m", "ARC.ZRV"], cwd=work, env=env, capture_output=True,
                                    stdin=subprocess.DEVNULL, timeout=30)
            for problem in check_left_behind(work, fault, result):
                failures.append(f"ZRV_FAULT={fault}: {problem}")
            if kind == "break" and result.returncode != 2:
                # Past the last platform call: the run completed and must have done all its work.
                if result.returncode != 0 or open(os.path.join(work, "OLD.TXT"), "rb").read() != NEW_OLD:
                    failures.append(f"ZRV_FAULT={fault}: an uninterrupted run did not finish")
                return failures, call
        finally:
            shutil.rmtree(work, ignore_errors=True)
    if kind == "break":
        failures.append(f"{kind}: still interrupted after {last} calls")
    return failures, last


def main():
    zrv = os.path.abspath(sys.argv[1])
    failures = []
    found, calls = sweep(zrv, "break")
    failures += found
    failures += sweep(zrv, "write", calls)[0]
    if failures:
        print("\n".join(failures[:40]))
        sys.exit(1)


if __name__ == "__main__":
    main()
