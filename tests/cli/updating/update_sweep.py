#!/usr/bin/env python3
"""Interrupts updates at every platform call in turn, through the fault-injection setting
ZRV_FAULT="N:kind" (a Ctrl-Break, a write error, a full disk or a kill at the Nth call), and
checks what is left on disk after each run. After a Ctrl-Break, a write error or a full disk:

  - the archive is the old one or the complete new one (absent only where the old state or
    the new state has no archive, or in the copy phase, exit code 3, where it may also be the
    old one put back);
  - exit code 3 leaves the complete new archive as ARC.ZRV.<tag>.)2( in the work directory;
  - otherwise no ARC.ZRV.)2( is left, except the complete new archive after a failed final
    rename, which says so;
  - an ARC.ZRV.)1( (the backup) that is left holds the old archive and is reported (or exit
    code 3);
  - the files being added are untouched (command m: deleted only once the new archive is in
    place);
  - a Ctrl-Break that ends the run ends it with "Жммите Ctrl/Break ".

After a kill, which leaves no chance to clean up:

  - the archive's name holds the complete old or the complete new archive;
  - what else is left is an ARC.ZRV.)1( holding the old archive and ARC.ZRV.)2( files (beside
    the archive or, with a tag, in the work directory), and the files being added are untouched
    (m: deleted only once the new archive is in place);
  - the next run names every one of those leftovers at once, refuses and changes nothing;
    once they are removed, the run after it is not refused.

Usage: update_sweep.py ZRV [SCENARIO [kill]]: every scenario, or the one with that number
(from 0), swept with a Ctrl-Break, a write error and a full disk, or with a kill. A full disk
differs from a write error only in the copy from the work directory, so only the scenarios
that copy are swept with both."""
import re
import functools
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import zrvtest  # noqa: E402

BREAK_TEXT = "\nЖммите Ctrl/Break \n".encode("cp866")
RENAME_FAILED = "Не могу переим.временный файл в архив".encode("cp866")
BACKUP_LEFT = "Не удаляется старый архив".encode("cp866")
TEMP_LEFT = "Не удаляется временный файл".encode("cp866")
DISK_FULL = "Диск назначения переполн.".encode("cp866")
REFUSALS = tuple(text.encode("cp866") for text in ("Не могу переим.архив", "Не создать временный файл  "))
LEFT_BY_INTERRUPTED = "Остался от прерванного обновления".encode("cp866")
IN_THE_WAY = "Мешают файлы прерванного обновления".encode("cp866")
BACKUP, TEMP = "ARC.ZRV.)1(", "ARC.ZRV.)2("
WORK_TEMP = re.compile(re.escape(os.path.join("WORK", "ARC.ZRV.")) + r"[0-9A-F]{8}\.\)2\($")
OLD_STAMP = 600000000   # 1989
NEW_STAMP = 900000000   # 1998

TEXT = b"".join(b"line %05d of some text that freezes well\n" % i for i in range(300))  # 3 blocks
FILES = {"A.TXT": TEXT, "B.BIN": bytes(range(256)) * 20, "C.TXT": b"c\n"}


def old_archive(zrv, directory, names):
    """Makes ARC.ZRV from the old versions of the named files, then puts the files as the
    update will see them."""
    for name in names:
        zrvtest.put(directory, name, b"old " + FILES[name], OLD_STAMP)
    if zrvtest.run(zrv, ["a", "-n", "ARC"] + names, directory, timeout=30).returncode != 0:
        raise SystemExit("could not make the old archive")
    for name in names:
        os.remove(os.path.join(directory, name))


def with_files(*names):
    def place(zrv, directory):
        for name in names:
            zrvtest.put(directory, name, FILES[name], NEW_STAMP)
    return place


def both(*steps):
    def place(zrv, directory):
        for step in steps:
            step(zrv, directory)
    return place


def archive_of(*names):
    return lambda zrv, directory: old_archive(zrv, directory, list(names))


# name, preparation, command, whether the work directory is used
SCENARIOS = [
    ("u, rename path", both(archive_of("A.TXT", "B.BIN"), with_files("A.TXT", "C.TXT")), ["u", "-n", "ARC"], False),
    ("u, copy from the work directory", both(archive_of("A.TXT", "B.BIN"), with_files("A.TXT", "C.TXT")),
     ["u", "-n", "-wWORK", "ARC"], True),
    ("a, new archive", with_files("A.TXT", "C.TXT"), ["a", "-n", "ARC"], False),
    ("a, new archive through the work directory", with_files("A.TXT", "C.TXT"), ["a", "-n", "-wWORK", "ARC"], True),
    ("m", both(archive_of("B.BIN"), with_files("A.TXT", "C.TXT")), ["m", "-n", "ARC", "*.TXT"], False),
    ("f", both(archive_of("A.TXT", "B.BIN"), with_files("A.TXT")), ["f", "-n", "ARC"], False),
    ("d, some members", archive_of("A.TXT", "B.BIN", "C.TXT"), ["d", "ARC", "B.BIN"], False),
    ("d, every member", archive_of("A.TXT", "C.TXT"), ["d", "ARC", "*.*"], False),
    ("u, nothing newer", archive_of("A.TXT", "C.TXT"), ["u", "-n", "-t", "ARC"], False),
]


def prepare(zrv, place, uses_work, work):
    place(zrv, work)
    if uses_work:
        os.mkdir(os.path.join(work, "WORK"))


def check(before, after, reference, result, fault, command):
    """The problems with one faulted run; before and reference are the snapshots of the
    untouched and the completed update."""
    moving = command == "m"
    problems = []
    rc, err = result.returncode, result.stderr
    old, new = before.get("ARC.ZRV"), reference.get("ARC.ZRV")
    arc = after.get("ARC.ZRV")
    temp_here, temp_work = after.get(TEMP), after.get(work_temp(after))
    backup = after.get(BACKUP)
    if rc not in (0, 1, 2, 3):
        problems.append(f"exit code {rc}")
    if rc == 3:
        if arc not in (None, old):
            problems.append("exit code 3 but the archive is there, and not the old one")
        if temp_work != new:
            problems.append("exit code 3 without the complete new archive in the work directory")
        if backup not in (None, old):
            problems.append("a backup that is not the old archive")
    else:
        if arc != old and arc != new:
            problems.append("the archive is neither the old nor the new one"
                            + (" (gone)" if arc is None else f" ({len(arc)} bytes)"))
        # A fault met while a file is looked up, opened or read is an error, never a missing
        # file: no run ends as a success with a member left stale (f) or a file left out.
        if rc in (0, 1) and arc != new:
            problems.append("a run that succeeded left the old archive")
        for temp in (temp_here, temp_work):
            if temp is None:
                continue
            kept = rc == 2 and (RENAME_FAILED in err or DISK_FULL in err) and temp == new
            reported = rc == 1 and TEMP_LEFT in err and arc in (old, new)
            if not (kept or reported):
                problems.append("a temporary archive was left behind")
        if backup is not None and not (backup == old and arc == new and BACKUP_LEFT in err):
            problems.append("a backup was left behind" + ("" if backup == old else " that is not the old archive"))
    for name, data in before.items():
        if name == "ARC.ZRV":
            continue
        if name not in after:
            if not (moving and arc == new and rc in (0, 1, 2)):
                problems.append(f"{name} was deleted")
        elif after[name] != data:
            problems.append(f"{name} was changed")
    extra = set(after) - set(before) - {"ARC.ZRV"} - leftovers(after)
    if extra:
        problems.append(f"files left behind: {sorted(extra)}")
    if fault.endswith("break") and rc in (2, 3) and not err.endswith(BREAK_TEXT):
        problems.append(f"stderr ends {err[-60:]!r}")
    return problems


def work_temp(files):
    """The new archive's name in the work directory among the snapshot's names, or None."""
    return next((name for name in files if WORK_TEMP.match(name)), None)


def leftovers(files):
    """The names among the snapshot's that an update of ARC.ZRV makes for itself."""
    return {name for name in files if name in (BACKUP, TEMP) or WORK_TEMP.match(name)}


def named_leftovers(result):
    """The files that a run refused for leftovers named, as snapshot keys, or None when it was
    not refused so."""
    lines = result.stderr.split(b"\n")
    if result.returncode != 2 or not any(line.startswith(IN_THE_WAY) for line in lines):
        return None
    prefix = LEFT_BY_INTERRUPTED + b" : '"
    return {os.path.join(*line[len(prefix):-1].decode("cp866").split("\\"))
            for line in lines if line.startswith(prefix)}


def check_killed(zrv, work, args, before, reference):
    """The problems with what a killed run left in work; each leftover is then named by the
    refusal of a next run and removed, until the next runs have named them all."""
    problems = []
    after = zrvtest.snapshot(work)
    old, new, arc = before.get("ARC.ZRV"), reference.get("ARC.ZRV"), after.get("ARC.ZRV")
    if arc != old and arc != new:
        problems.append("the archive's name holds neither the old nor the new archive"
                        + (" (gone)" if arc is None else f" ({len(arc)} bytes)"))
    if after.get(BACKUP) not in (None, old):
        problems.append("a backup that is not the old archive")
    for name, data in before.items():
        if name != "ARC.ZRV" and after.get(name) != data and not (args[0] == "m" and arc == new and name not in after):
            problems.append(f"{name} was " + ("deleted" if name not in after else "changed"))
    extra = set(after) - set(before) - {"ARC.ZRV"} - leftovers(after)
    if extra:
        problems.append(f"files left behind: {sorted(extra)}")
    left = leftovers(after) - set(before)
    if left and not problems:
        result = zrvtest.run(zrv, args, work, timeout=30)
        named = named_leftovers(result)
        if named != left:
            problems.append(f"with {sorted(left)} left, the next run gave exit code {result.returncode}: "
                            f"{result.stderr[-120:]!r}")
        elif zrvtest.snapshot(work) != after:
            problems.append("the run that refused for the leftovers changed files")
        else:
            for name in left:
                os.remove(os.path.join(work, name))
            again = zrvtest.run(zrv, args, work, timeout=30)
            if named_leftovers(again) is not None:
                problems.append("with the leftovers removed, the next run was still refused")
    return problems


def attempt(zrv, scenario, before, reference, fault):
    """One run of the scenario under the fault, in a folder of its own."""
    _, place, args, uses_work = scenario
    with zrvtest.scratch("zrv-usweep-") as work:
        prepare(zrv, place, uses_work, work)
        result = zrvtest.run(zrv, args, work, env={"ZRV_FAULT": fault}, timeout=30)
        after = zrvtest.snapshot(work)
        if fault.endswith("kill") and zrvtest.met_fault(fault, result):
            problems = check_killed(zrv, work, args, before, reference)
        else:
            problems = check(before, after, reference, result, fault, args[0])
        if not zrvtest.met_fault(fault, result) and after != reference:
            # Past the last platform call: the run completed, and completely.
            problems.append("an uninterrupted run differs")
        return problems, result


def sweep_scenario(zrv, scenario, killing):
    """The break sweep of one scenario, then its write (and full-disk) sweeps up to the call
    where the break sweep ended; or its kill sweep."""
    title, place, args, uses_work = scenario
    with zrvtest.scratch("zrv-usweep-") as reference_dir:
        prepare(zrv, place, uses_work, reference_dir)
        before = zrvtest.snapshot(reference_dir)
        clean = zrvtest.run(zrv, args, reference_dir, timeout=30)
        if clean.returncode not in (0, 1):
            return [f"{title}: the uninterrupted run failed: {clean.stderr!r}"]
        reference = zrvtest.snapshot(reference_dir)
    run = functools.partial(attempt, zrv, scenario, before, reference)
    if killing:
        return zrvtest.sweep("kill", run, 5000, label=f"{title}, ")[0]
    failures, calls = zrvtest.sweep("break", run, 5000, label=f"{title}, ")
    for kind in ("write", "full") if uses_work else ("write",):
        failures += zrvtest.sweep(kind, run, calls, label=f"{title}, ")[0]
    return failures


def main():
    zrv = os.path.abspath(sys.argv[1])
    chosen = SCENARIOS if len(sys.argv) < 3 else [SCENARIOS[int(sys.argv[2])]]
    killing = sys.argv[3:] == ["kill"]
    failures = []
    for scenario in chosen:
        failures += sweep_scenario(zrv, scenario, killing)
    zrvtest.finish(failures, shown=60)


if __name__ == "__main__":
    main()
