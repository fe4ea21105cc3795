#!/usr/bin/env python3
"""Damaged archives made from one small archive of five members, each damage a row of a table:
what t says without --salvage (the notice and its offset, the members tested), what l says,
what t --salvage finds (the members with their verdicts, the ranges skipped), and what
--repair writes (exactly the members that hold, byte for byte as they stand in the original
archive, which t then passes). Exit codes follow from those: 1 for a notice, a skipped range
or a failed member, else 0. Then --repair meets a fault at every platform call in turn.

Usage: damaged_archives.py ZRV"""
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import zrvfix  # noqa: E402
import zrvtest  # noqa: E402

NAMES = ["A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"]
MEMBERS = [zrvfix.stored(name.encode(), bytes((i * 31 + k * 7) % 90 + 33 for i in range(300)), stamp=zrvfix.STAMP)
           for k, name in enumerate(NAMES)]
ARCHIVE = b"".join(MEMBERS) + b"\0"
HEADERS = [sum(len(m) for m in MEMBERS[:k]) for k in range(len(MEMBERS))]  # where each header stands
HEADER_LENGTH = len(MEMBERS[0]) - 300
END = len(ARCHIVE) - 1  # the end marker


def flipped(at, bit=1):
    def damage(data):
        data[at] ^= bit
    return damage


def set_byte(at, value):
    def damage(data):
        data[at] = value
    return damage


def cut(at, count):
    def damage(data):
        del data[at:at + count]
    return damage


def inserted(at, garbage):
    def damage(data):
        data[at:at] = garbage
    return damage


def overwritten(at, garbage):
    def damage(data):
        data[at:at + len(garbage)] = garbage
    return damage


def false_header_in_b(data):
    """B's header broken, and inside B's data a header that passes every check, whose packed
    size leads straight to E: trusting it would hide C and D."""
    data[HEADERS[1] + 1] ^= 1
    at = HEADERS[1] + HEADER_LENGTH + 20
    packed = HEADERS[4] - (at + HEADER_LENGTH)
    data[at:at + HEADER_LENGTH] = zrvfix.header(b"FALSE.TXT"[:5], b"-zv0-", packed, packed, 0x1234,
                                                stamp=zrvfix.STAMP)


def unknown_method_over_c(data):
    """B becomes a member of the method "-zv9-" whose packed size leads to D's header."""
    packed = HEADERS[3] - HEADERS[1] - HEADER_LENGTH
    data[HEADERS[1]:HEADERS[1] + HEADER_LENGTH] = zrvfix.header(b"B.TXT", b"-zv9-", packed, packed, 0,
                                                                stamp=zrvfix.STAMP)


def padded_end(data):
    """E and the end marker replaced by padding: a rejected header with nothing but padding."""
    data[HEADERS[4]:] = b"\x1a" * 64


MIDDLE_OF_B = HEADERS[1] + HEADER_LENGTH + 100
# name: (damage, notice offset of t and l or None, members t names without --salvage with their
# verdicts, the same with --salvage, ranges --salvage skips, members --repair keeps)
CASES = {
    "header checksum broken": (flipped(HEADERS[1] + 1), HEADERS[1], [("A", 1)],
                               [("A", 1), ("C", 1), ("D", 1), ("E", 1)], 1, "ACDE"),
    "size byte over 98": (set_byte(HEADERS[1], 99), HEADERS[1], [("A", 1)],
                          [("A", 1), ("C", 1), ("D", 1), ("E", 1)], 1, "ACDE"),
    # B's size now leads 50 bytes into C; C's header is found again from B's data on.
    "bytes cut out of the middle of a member": (cut(MIDDLE_OF_B, 50), HEADERS[2], [("A", 1), ("B", 0)],
                                                [("A", 1), ("B", 0), ("C", 1), ("D", 1), ("E", 1)], 1, "ACDE"),
    "bytes inserted": (inserted(HEADERS[2], b"\x55" * 40), HEADERS[2], [("A", 1), ("B", 1)],
                       [("A", 1), ("B", 1), ("C", 1), ("D", 1), ("E", 1)], 1, "ABCDE"),
    "a false header planted inside a member's packed data": (
        false_header_in_b, HEADERS[1], [("A", 1)], [("A", 1), ("FALSE", 0), ("C", 1), ("D", 1), ("E", 1)], 2,
        "ACDE"),
    # A fails its CRC; salvaging, B is looked for again from A's data on, and found where A's
    # size leads: nothing was skipped.
    "damage right after the first header": (overwritten(HEADERS[0] + HEADER_LENGTH, b"\x01\x02\x03"), None,
                                            [("A", 0), ("B", 1), ("C", 1), ("D", 1), ("E", 1)],
                                            [("A", 0), ("B", 1), ("C", 1), ("D", 1), ("E", 1)], 0, "BCDE"),
    # A member of a method unknown here is searched behind like a failed one: the size of this
    # one leads past C.
    "a member of an unknown method with a wrong size": (unknown_method_over_c, None,
                                                        [("A", 1), ("B", None), ("D", 1), ("E", 1)],
                                                        [("A", 1), ("B", None), ("C", 1), ("D", 1), ("E", 1)], 1,
                                                        "ACDE"),
    "the end marker gone": (cut(END, 1), None, [(n, 1) for n in "ABCDE"], [(n, 1) for n in "ABCDE"], 0, "ABCDE"),
    "garbage after a proper end marker": (inserted(END + 1, b"garbage \x01\x02-zv1-"), None,
                                          [(n, 1) for n in "ABCDE"], [(n, 1) for n in "ABCDE"], 0, "ABCDE"),
    "padding in place of the last member": (padded_end, None, [(n, 1) for n in "ABCD"],
                                            [(n, 1) for n in "ABCD"], 0, "ABCD"),
}

VERDICT = re.compile(r"^(\S+) (Пров-ен|\aCRC err)$")
UNKNOWN_METHOD = re.compile(r"^Пропущен: '(\S+)' : Неизв. метод")
NOTICE = re.compile(r"поврежден со смещения (\d+), дальше не прочитан")
SKIPPED = re.compile(r"^Пропущено со смещения (\d+): (\d+) байт$", re.M)


def verdicts(stdout):
    """(name, 1 tested, 0 failed, None skipped for its method) of each member t names."""
    found = []
    for line in stdout.decode("cp866").splitlines():
        if match := VERDICT.match(line):
            found.append((match.group(1).split(".")[0], 1 if match.group(2) == "Пров-ен" else 0))
        elif match := UNKNOWN_METHOD.match(line):
            found.append((match.group(1).split(".")[0], None))
    return found


def check_case(zrv, work, name, case, failures):
    damage, notice, plain, salvaged, skips, kept = case
    data = bytearray(ARCHIVE)
    damage(data)
    zrvtest.put(work, "D.ZRV", bytes(data))
    problems = []

    tested = zrvtest.run(zrv, ["t", "-n", "D"], work)
    listed = zrvtest.run(zrv, ["l", "D"], work)
    for command, result in (("t", tested), ("l", listed)):
        notices = NOTICE.findall(result.stderr.decode("cp866"))
        want = [] if notice is None else [str(notice)]
        if notices != want:
            problems.append(f"{command}: notices at {notices}, expected {want}")
        if b"--salvage" in result.stdout:
            problems.append(f"{command}: the notice went to standard output")
    if verdicts(tested.stdout) != plain:
        problems.append(f"t tested {verdicts(tested.stdout)}, expected {plain}")
    want_exit = 1 if notice is not None or any(ok == 0 for _, ok in plain) else 0
    if tested.returncode != want_exit:
        problems.append(f"t ended with {tested.returncode}, expected {want_exit}")
    if listed.returncode != (1 if notice is not None else 0):
        problems.append(f"l ended with {listed.returncode}")

    salvage = zrvtest.run(zrv, ["t", "-n", "--salvage", "D"], work)
    if verdicts(salvage.stdout) != salvaged:
        problems.append(f"t --salvage tested {verdicts(salvage.stdout)}, expected {salvaged}")
    ranges = [(int(a), int(b)) for a, b in SKIPPED.findall(salvage.stderr.decode("cp866"))]
    if len(ranges) != skips or any(a + b > len(data) or b <= 0 for a, b in ranges):
        problems.append(f"t --salvage skipped {ranges}, expected {skips} ranges within the file")
    want_exit = 1 if skips or any(ok == 0 for _, ok in salvaged) else 0
    if salvage.returncode != want_exit:
        problems.append(f"t --salvage ended with {salvage.returncode}, expected {want_exit}")

    repair = zrvtest.run(zrv, ["--repair", "D", "NEW"], work)
    left_out = len([n for n, _ in salvaged if n not in kept])
    lines = repair.stdout.decode("cp866").count("Не взят: ") + len(SKIPPED.findall(repair.stderr.decode("cp866")))
    if lines != left_out + skips:
        problems.append(f"--repair gave {lines} lines of what it left out, expected {left_out + skips}")
    if repair.returncode != (1 if left_out or skips else 0):
        problems.append(f"--repair ended with {repair.returncode}")
    expected = b"".join(MEMBERS[NAMES.index(n + ".TXT")] for n in kept) + b"\0"
    if zrvtest.read(work, "NEW.ZRV") != expected:
        problems.append("--repair did not write the members that hold, byte for byte")
    if zrvtest.read(work, "D.ZRV") != bytes(data):
        problems.append("--repair changed the damaged archive")
    check = zrvtest.run(zrv, ["t", "-n", "NEW"], work)
    if check.returncode != 0 or verdicts(check.stdout) != [(n, 1) for n in kept]:
        problems.append(f"t of the repaired archive: {check.returncode}, {verdicts(check.stdout)}")
    again = zrvtest.run(zrv, ["--repair", "D", "NEW"], work)
    if again.returncode != 2 or zrvtest.read(work, "NEW.ZRV") != expected:
        problems.append("--repair over an existing archive did not refuse, or changed it")

    failures += [f"{name}: {p}" for p in problems]
    for leftover in ("D.ZRV", "NEW.ZRV"):
        os.remove(os.path.join(work, leftover))
    if os.listdir(work):
        failures.append(f"{name}: left behind {os.listdir(work)}")


def repair_faults(zrv, top):
    """--repair met by Ctrl-Break, a kill, a write error or a full disk at every platform call:
    the damaged archive is unchanged, and the new one is either missing or complete, with no
    file of the run left beside it (a kill may leave an unnamed file, which is no file)."""
    data = bytearray(ARCHIVE)
    CASES["header checksum broken"][0](data)
    expected = b"".join(MEMBERS[NAMES.index(n + ".TXT")] for n in "ACDE") + b"\0"
    failures, work = [], os.path.join(top, "faults")

    def attempt(fault):
        shutil.rmtree(work, ignore_errors=True)
        zrvtest.put(work, "D.ZRV", bytes(data))
        result = zrvtest.run(zrv, ["--repair", "D", "NEW"], work, env={"ZRV_FAULT": fault})
        problems = []
        if zrvtest.read(work, "D.ZRV") != bytes(data):
            problems.append("the damaged archive changed")
        left = sorted(set(os.listdir(work)) - {"D.ZRV"})
        if left not in ([], ["NEW.ZRV"]):
            problems.append(f"left behind: {left}")
        if "NEW.ZRV" in left and zrvtest.read(work, "NEW.ZRV") != expected:
            problems.append("an incomplete new archive under its name")
        return problems, result

    for kind in zrvtest.FAULT_KINDS:
        found, _ = zrvtest.sweep(kind, attempt, 400, f"--repair, {kind}: ")
        failures += found
    return failures


def main():
    zrv = os.path.abspath(sys.argv[1])
    failures = []
    with zrvtest.scratch("zrv-damaged-") as top:
        work = os.path.join(top, "cases")
        os.mkdir(work)
        for name, case in CASES.items():
            check_case(zrv, work, name, case, failures)
        failures += repair_faults(zrv, top)
    zrvtest.finish(failures)


if __name__ == "__main__":
    main()
