#!/usr/bin/env python3
"""The copy path's room check on a small drive: a new archive that fits once the old one's
clusters are free is written, one that does not fit even then is refused with FatalError 27,
the old archive untouched and the new one kept in the work directory.

Where the new archive fits only once the old one is gone, the old one goes before the copy:
that update is then interrupted (Ctrl-Break) and killed at every platform call in turn, and
at every moment the archive's name must give the complete old or the complete new archive
(for a while through a symbolic link to the new archive in the work directory).

Needs a 64 KiB tmpfs of its own (mount as root); without one it is skipped (exit code 77)."""
import os
import random
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import zrvtest  # noqa: E402

SKIPPED = 77
WORK_TEMP = re.compile(r"ARC\.ZRV\.[0-9A-F]{8}\.\)2\($")


def mounted_small_drive(path):
    os.makedirs(path)
    return subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", path],
                          capture_output=True).returncode == 0


def prepare(zrv, top, big_size):
    """A one-member archive on the small drive, the work directory and BIG.BIN of big_size
    random bytes, all the same at every call; returns the update's arguments and the old archive."""
    small, work, data = (os.path.join(top, name) for name in ("small", "work", "data"))
    for name in os.listdir(small):
        os.remove(os.path.join(small, name))
    for folder in (work, data):
        os.makedirs(folder, exist_ok=True)
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
    zrvtest.put(small, "A.TXT", b"first\n", 600000000)
    if zrvtest.run(zrv, ["a", "-n", "ARC", "A.TXT"], small).returncode != 0:
        raise SystemExit("the first archive was not made")
    os.remove(os.path.join(small, "A.TXT"))
    zrvtest.put(data, "BIG.BIN", random.Random(big_size).randbytes(big_size), 900000000)
    return ["a", "-n", "-w" + work + "/", os.path.join(small, "ARC"), "BIG.BIN"], zrvtest.read(small, "ARC.ZRV")


def attempt(zrv, top, big_size, fits):
    """Adds a file of big_size bytes to a one-member archive on the small drive through the
    work directory; returns the problems seen."""
    args, old = prepare(zrv, top, big_size)
    small, work, data = (os.path.join(top, name) for name in ("small", "work", "data"))
    run = zrvtest.run(zrv, args, data)
    problems = []
    left_in_small = sorted(os.listdir(small))
    if fits:
        if run.returncode != 0:
            problems.append(f"{big_size}: exit code {run.returncode}: {run.stderr!r}")
        listing = zrvtest.run(zrv, ["l", os.path.join(small, "ARC")], data).stdout
        if b"A.TXT" not in listing or b"BIG.BIN" not in listing:
            problems.append(f"{big_size}: the new archive lacks a member")
        if left_in_small != ["ARC.ZRV"] or os.listdir(work) or os.path.islink(os.path.join(small, "ARC.ZRV")):
            problems.append(f"{big_size}: files left: {left_in_small} {os.listdir(work)}")
    else:
        if run.returncode != 2 or b"\n\x84\xa8\xe1\xaa" not in run.stderr:  # "Диск назначения"
            problems.append(f"{big_size}: not refused for room: {run.returncode} {run.stderr!r}")
        if zrvtest.read(small, "ARC.ZRV") != old or left_in_small != ["ARC.ZRV"]:
            problems.append(f"{big_size}: the old archive changed: {left_in_small}")
        kept = os.listdir(work)
        if len(kept) != 1 or not WORK_TEMP.match(kept[0]):
            problems.append(f"{big_size}: the new archive is not kept in the work directory: {kept}")
    return problems


def interrupted(zrv, top, big_size, kind):
    """The update that must remove the old archive first, interrupted at every call in turn."""
    args, old = prepare(zrv, top, big_size)
    small, data = os.path.join(top, "small"), os.path.join(top, "data")
    if zrvtest.run(zrv, args, data).returncode != 0:
        return ["the uninterrupted update failed"]
    new = zrvtest.read(small, "ARC.ZRV")

    def once(fault):
        args, _ = prepare(zrv, top, big_size)
        result = zrvtest.run(zrv, args, data, env={"ZRV_FAULT": fault}, timeout=30)
        problems = []
        try:
            now = zrvtest.read(small, "ARC.ZRV")
        except OSError:
            now = None
        if now not in (old, new):
            problems.append("the archive's name holds neither the old nor the complete new archive"
                            + (" (gone)" if now is None else f" ({len(now)} bytes)"))
        if kind == "break" and result.returncode not in (0, 2, 3):
            problems.append(f"exit code {result.returncode}")
        return problems, result

    return zrvtest.sweep(kind, once, 2000, label=f"{kind}, old archive first, ")[0]


def main():
    zrv = os.path.abspath(sys.argv[1])
    problems = []
    with zrvtest.scratch() as top:
        small = os.path.join(top, "small")
        if not mounted_small_drive(small):
            print("no tmpfs of our own can be mounted here: skipped")
            sys.exit(SKIPPED)
        try:
            # 63,000 bytes fit only into the old archive's cluster plus the free space; 70,000 never.
            for big_size, fits in ((63000, True), (70000, False)):
                problems += attempt(zrv, top, big_size, fits)
            for kind in ("break", "kill"):
                problems += interrupted(zrv, top, 63000, kind)
        finally:
            subprocess.run(["umount", small], check=False)
    zrvtest.finish(problems)


if __name__ == "__main__":
    main()
