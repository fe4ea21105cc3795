#!/usr/bin/env python3
"""Read errors never pass for missing names. An I/O error is planted at each platform call in
turn (ZRV_FAULT="N:write") while files are collected through subdirectories, looked up and
opened, and while e looks at a file it would replace:

  - a run of a or u that ends as a success (exit code 0 or 1) leaves the complete new archive:
    no file is left out because the listing of its directory, or the look at its attributes,
    failed; every other run leaves what the update sweeps allow (update_sweep.check);
  - the fault at the listing of each directory is reported as the read error it is: some run
    ends with "Файл не чит-ся" naming that directory ('.' for the current one), exit code 2;
  - e never replaces an existing file without its question (answered N here), however a look
    at that file fails.

Usage: read_errors.py ZRV"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import zrvtest  # noqa: E402
import update_sweep  # noqa: E402

CANNOT_READ = "\nФайл не чит-ся  : '".encode("cp866")

TREE = {"A.TXT": update_sweep.TEXT, "SUB\\B.BIN": update_sweep.FILES["B.BIN"], "SUB\\DEEP\\C.TXT": b"c\n"}


def with_tree(zrv, directory):
    for name, data in TREE.items():
        zrvtest.put(directory, name, data, update_sweep.NEW_STAMP)


def with_old_archive_and_tree(zrv, directory):
    update_sweep.old_archive(zrv, directory, ["A.TXT"])
    with_tree(zrv, directory)


# name, preparation, command, whether the work directory is used (as update_sweep's), and the
# directories whose listing must be reported when it fails
SCENARIOS = [
    ("a -r, new archive", with_tree, ["a", "-n", "-r", "ARC"], False, [".", "SUB\\", "SUB\\DEEP\\"]),
    ("u -r", with_old_archive_and_tree, ["u", "-n", "-r", "ARC"], False, [".", "SUB\\", "SUB\\DEEP\\"]),
]


def named_unreadable(result):
    """The name that a run ended with FatalError 13 on, or None."""
    at = result.stderr.rfind(CANNOT_READ)
    if result.returncode != 2 or at < 0:
        return None
    return result.stderr[at + len(CANNOT_READ):].rstrip(b"\n").rstrip(b"'").decode("cp866")


def sweep_update(zrv, scenario):
    title, place, args, uses_work, listed = scenario
    swept = scenario[:4]
    with zrvtest.scratch("zrv-readerr-") as reference_dir:
        update_sweep.prepare(zrv, place, uses_work, reference_dir)
        before = zrvtest.snapshot(reference_dir)
        clean = zrvtest.run(zrv, args, reference_dir, timeout=30)
        if clean.returncode != 0:
            return [f"{title}: the run without a fault failed: {clean.stderr!r}"]
        reference = zrvtest.snapshot(reference_dir)
    named = set()

    def attempt(fault):
        problems, result = update_sweep.attempt(zrv, swept, before, reference, fault)
        named.add(named_unreadable(result))
        return problems, result

    failures, calls = zrvtest.sweep("break", lambda fault: update_sweep.attempt(zrv, swept, before, reference, fault),
                                    5000, label=f"{title}, ")
    failures += zrvtest.sweep("write", attempt, calls, label=f"{title}, ")[0]
    failures += [f"{title}: no run reported the listing of '{directory}' as unreadable"
                 for directory in listed if directory not in named]
    return failures


def extracting_over_a_file(zrv):
    """e of a member whose file exists, the question answered N, under a fault at each call."""
    failures = []
    with zrvtest.scratch("zrv-readerr-") as work:
        zrvtest.put(work, "A.TXT", b"the member\n", update_sweep.NEW_STAMP)
        if zrvtest.run(zrv, ["a", "ARC", "A.TXT"], work).returncode != 0:
            raise SystemExit("could not make the archive")
        archive = zrvtest.read(work, "ARC.ZRV")

    def attempt(fault):
        with zrvtest.scratch("zrv-readerr-") as work:
            zrvtest.put(work, "ARC.ZRV", archive)
            zrvtest.put(work, "A.TXT", b"the file on disk\n", update_sweep.OLD_STAMP)
            result = zrvtest.run(zrv, ["e", "-c", "ARC"], work, stdin=b"N", env={"ZRV_FAULT": fault}, timeout=30)
            problems = []
            if zrvtest.read(work, "A.TXT") != b"the file on disk\n":
                problems.append(f"A.TXT was replaced without the question (exit code {result.returncode})")
            if sorted(os.listdir(work)) != ["A.TXT", "ARC.ZRV"]:
                problems.append(f"files left behind: {sorted(os.listdir(work))}")
            return problems, result

    failures, calls = zrvtest.sweep("break", attempt, 5000, label="e over a file, ")
    failures += zrvtest.sweep("write", attempt, calls, label="e over a file, ")[0]
    return failures


def main():
    zrv = os.path.abspath(sys.argv[1])
    failures = []
    for scenario in SCENARIOS:
        failures += sweep_update(zrv, scenario)
    failures += extracting_over_a_file(zrv)
    zrvtest.finish(failures)


if __name__ == "__main__":
    main()
