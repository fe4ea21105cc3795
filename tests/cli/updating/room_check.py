#!/usr/bin/env python3
"""The copy path's room check on a small drive: a new archive that fits once the old one's
clusters are free is written, one that does not fit even then is refused with FatalError 27,
the old archive untouched and the new one kept in the work directory.

Needs a 64 KiB tmpfs of its own (mount as root); without one it is skipped (exit code 77)."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import zrvtest  # noqa: E402

SKIPPED = 77


def mounted_small_drive(path):
    os.makedirs(path)
    return subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", path],
                          capture_output=True).returncode == 0


def attempt(zrv, top, big_size, fits):
    """Adds a file of big_size random bytes to a one-member archive on the small drive through
    the work directory; returns the problems seen."""
    small, work, data = (os.path.join(top, name) for name in ("small", "work", "data"))
    for folder in (work, data):
        os.makedirs(folder, exist_ok=True)
    zrvtest.put(small, "A.TXT", b"first\n")
    made = zrvtest.run(zrv, ["a", "-n", "ARC", "A.TXT"], small)
    os.remove(os.path.join(small, "A.TXT"))
    old = zrvtest.read(small, "ARC.ZRV")
    zrvtest.put(data, "BIG.BIN", os.urandom(big_size))
    run = zrvtest.run(zrv, ["a", "-n", "-w" + work + "/", os.path.join(small, "ARC"), "BIG.BIN"], data)
    problems = [] if made.returncode == 0 else ["the first archive was not made"]
    left_in_small = sorted(os.listdir(small))
    if fits:
        if run.returncode != 0:
            problems.append(f"{big_size}: exit code {run.returncode}: {run.stderr!r}")
        listing = zrvtest.run(zrv, ["l", os.path.join(small, "ARC")], data).stdout
        if b"A.TXT" not in listing or b"BIG.BIN" not in listing:
            problems.append(f"{big_size}: the new archive lacks a member")
        if left_in_small != ["ARC.ZRV"] or os.listdir(work):
            problems.append(f"{big_size}: files left: {left_in_small} {os.listdir(work)}")
    else:
        if run.returncode != 2 or b"\n\x84\xa8\xe1\xaa" not in run.stderr:  # "Диск назначения"
            problems.append(f"{big_size}: not refused for room: {run.returncode} {run.stderr!r}")
        if zrvtest.read(small, "ARC.ZRV") != old or left_in_small != ["ARC.ZRV"]:
            problems.append(f"{big_size}: the old archive changed: {left_in_small}")
        if os.listdir(work) != ["ZORVA.)2("]:
            problems.append(f"{big_size}: the new archive is not kept in the work directory")
    return problems


def main():
    zrv = os.path.abspath(sys.argv[1])
    problems = []
    # 63,000 bytes fit only into the old archive's cluster plus the free space; 70,000 never.
    for big_size, fits in ((63000, True), (70000, False)):
        with zrvtest.scratch() as top:
            small = os.path.join(top, "small")
            if not mounted_small_drive(small):
                print("no tmpfs of our own can be mounted here: skipped")
                sys.exit(SKIPPED)
            try:
                problems += attempt(zrv, top, big_size, fits)
            finally:
                subprocess.run(["umount", small], check=False)
    zrvtest.finish(problems)


if __name__ == "__main__":
    main()
