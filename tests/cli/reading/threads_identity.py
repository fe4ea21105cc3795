#!/usr/bin/env python3
"""Melting on several threads changes nothing: t, p and e -m run with ZRV_THREADS=4 give the
screen (standard output and the progress bars on the error stream, byte for byte), the files
and the exit code that ZRV_THREADS=1 gives, on sound archives and on damaged ones: packed
bytes changed inside members, an archive cut off inside a member, a member whose size claims
more than its packed bytes hold, headers that fail their checks; with --salvage too.

The archives hold many small members, members large enough for a helper to melt them into a
scratch file, "-lz5-", stored and empty members, and a member that e must skip (an unsafe
name) between the others.

Usage: threads_identity.py ZRV"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import zrvfix  # noqa: E402
import zrvtest  # noqa: E402

STAMP = 700000000  # 1992


def contents(seed):
    rng = random.Random(seed)
    files = {}
    for i in range(150):
        size = rng.randint(0, 400)
        files[f"S{i:03d}.TXT"] = bytes(rng.choice(b"ab c\n") for _ in range(size))
    text = b"".join(b"line %d of a text that melts well\n" % i for i in range(90000))
    files["BIG.TXT"] = text  # more than the memory bound once melted
    files["MID.TXT"] = text[:200000]
    files["RAND.BIN"] = bytes(rng.getrandbits(8) for _ in range(20000))  # stored
    return files


def frozen_members(zrv, directory):
    """The members of an archive that zrv freezes from the files, without its end marker."""
    for name, data in contents(5).items():
        zrvtest.put(directory, name, data, STAMP)
    result = zrvtest.run(zrv, ["a", "-n", "MADE", "*.*"], directory, env={"ZRV_THREADS": "1"}, timeout=120)
    if result.returncode != 0:
        raise SystemExit(f"could not make the archive: {result.stderr!r}")
    with open(os.path.join(directory, "MADE.ZRV"), "rb") as f:
        data = f.read()
    for name in os.listdir(directory):
        os.remove(os.path.join(directory, name))
    return data[:-1]


def member_spans(archive):
    """(data start, packed size, header start) of each member, from the headers."""
    spans = []
    at = 0
    while at < len(archive) and archive[at] != 0:
        size = archive[at]
        packed = int.from_bytes(archive[at + 7:at + 11], "little")
        spans.append((at + size + 2, packed, at))
        at += size + 2 + packed
    return spans


def damaged(archive):
    """Sound, then with bytes changed in several members, cut off, and lying about a size."""
    spans = member_spans(archive)
    yield "sound", archive
    changed = bytearray(archive)
    for start, packed, _ in spans[3::7]:
        if packed > 4:
            changed[start + packed // 3] ^= 0x55
    yield "bytes changed in members", bytes(changed)
    big = max(spans, key=lambda span: span[1])
    yield "cut inside the largest member", archive[:big[0] + big[1] // 2]
    # Headers that fail their checks, which --salvage reads past (the first one must stay: it
    # is found before any walk), among members that helpers melt ahead.
    broken = bytearray(changed)
    for _, _, header_start in spans[1::9]:
        broken[header_start + 1] ^= 1
    yield "headers damaged", bytes(broken)


def extras():
    return (zrvfix.lz5(b"LZ5.TXT", b"abcabcabc", packed=bytes([0x07, 0x61, 0x62, 0x63, 0xEE, 0xF3]),
                       stamp=zrvfix.STAMP)
            + zrvfix.lz5(b"LZ5LONG.TXT", b"lz5 literals only " * 300, stamp=zrvfix.STAMP)
            + zrvfix.stored(b"..\\UNSAFE.TXT", b"not extracted\n", stamp=zrvfix.STAMP)
            + zrvfix.stored(b"EMPTY.TXT", b"", stamp=zrvfix.STAMP)
            # A size that the packed bytes do not hold.
            + zrvfix.header(b"SHORT.TXT", b"-zv1-", 4, 50000, 0x1234, stamp=zrvfix.STAMP)
            + bytes([0xF6, 0xFB, 0xBD, 0xE0]))


COMMANDS = [
    ["t", "ARC.ZRV"],
    ["t", "ARC.ZRV", "S0*.*", "BIG.TXT"],
    ["e", "-m", "ARC.ZRV", "OUT\\"],
    ["p", "ARC.ZRV"],
    ["t", "--salvage", "ARC.ZRV"],
    ["e", "-m", "--salvage", "ARC.ZRV", "OUT\\"],
]


def main():
    zrv = os.path.abspath(sys.argv[1])
    failures = []
    with zrvtest.scratch("zrv-melt-threads-") as top:
        made = os.path.join(top, "made")
        os.mkdir(made)
        members = frozen_members(zrv, made)
        for title, archive in damaged(members + extras() + b"\0"):
            for command in COMMANDS:
                results = zrvtest.on_threads(zrv, command, lambda directory: zrvtest.put(directory, "ARC.ZRV", archive))
                failures += [f"{title}, {' '.join(command)}: {what} differs"
                             for what in zrvtest.differing(results["1"], results["4"])]
                # Every archive holds damage (the short member at least), which t reports.
                if command[0] == "t" and command[2:] == [] and results["1"][0] != 1:
                    failures.append(f"{title}, t: exit code {results['1'][0]}, not 1")
    zrvtest.finish(failures)


if __name__ == "__main__":
    main()
