#!/usr/bin/env python3
"""An archive whose members claim original sizes near 2.4 GB that their packed bytes cannot
hold: a frozen member of some kilobytes with one byte of its size field changed (the header's
checksum fixed), an "-lz5-" and a stored member claiming as much, and a sound member behind
them. The decoders must stop where the packed bytes end, so extraction writes no more than
those bytes can expand to.

Command line: inflated_sizes.py make ARCHIVE (freezes with $ZRV, in the current directory)
          or  inflated_sizes.py check ARCHIVE (after e: every file within its bound)"""
import os
import random
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from archive_bytes import crc16, header  # noqa: E402

INFLATED = 0x8F000000
SOUND = b"sound data\n"
LZ5_PACKED = bytes([0x07, 0x61, 0x62, 0x63, 0xEE, 0xF3])  # abc three times


def text():
    rng = random.Random(21)
    words = [b"archive", b"member", b"window", b"frozen", b"melt", b"code", b"tree", b"of", b"the", b"\n"]
    out = bytearray()
    while len(out) < 60000:
        out += rng.choice(words) + b" "
    return bytes(out)


def members(archive):
    """(name, method, packed size, header start, data start) of every member."""
    out, pos = [], 0
    while archive[pos] != 0:
        size = archive[pos]
        method = archive[pos + 2:pos + 7]
        packed = struct.unpack_from("<I", archive, pos + 7)[0]
        name_length = archive[pos + 21]
        name = archive[pos + 22:pos + 22 + name_length]
        out.append((name, method, packed, pos, pos + 2 + size))
        pos += 2 + size + packed
    return out


def make(path):
    with open("TEXT.TXT", "wb") as f:
        f.write(text())
    subprocess.run([os.environ["ZRV"], "a", path, "TEXT.TXT"], check=True, capture_output=True)
    os.remove("TEXT.TXT")
    archive = bytearray(open(path, "rb").read())
    (name, method, packed, start, data), = members(archive)
    assert method == b"-zv1-", method
    archive[start + 14] = INFLATED >> 24  # the high byte of the original size
    archive[start + 1] = sum(archive[start + 2:data]) & 0xFF
    archive = archive[:data + packed]
    archive += header(b"LZ5.TXT", b"-lz5-", len(LZ5_PACKED), INFLATED + 9, crc16(b"abc" * 3)) + LZ5_PACKED
    archive += header(b"STORED.TXT", b"-zv0-", len(SOUND), INFLATED, crc16(SOUND)) + SOUND
    archive += header(b"SOUND.TXT", b"-zv0-", len(SOUND), len(SOUND), crc16(SOUND)) + SOUND + b"\0"
    open(path, "wb").write(archive)


def check(path):
    # What a packed byte can expand to: melting gives at most 6 bytes per bit (a match of 60
    # takes a code of at least 1 bit and a position of at least 9), "-lz5-" at most 18 bytes
    # per match of 2 bytes, a stored byte is itself.
    expansion = {b"-zv1-": 48, b"-lz5-": 9, b"-zv0-": 1}
    failures = []
    for name, method, packed, _, _ in members(open(path, "rb").read()):
        size = os.path.getsize(name.decode())
        if size > expansion[method] * packed:
            failures.append(f"{name}: {size} bytes from {packed} packed bytes")
    for name, wanted in ((b"TEXT.TXT", text()), (b"LZ5.TXT", b"abc" * 3), (b"STORED.TXT", SOUND), (b"SOUND.TXT", SOUND)):
        if open(name.decode(), "rb").read() != wanted:
            failures.append(f"{name}: not the data its packed bytes hold")
    if failures:
        print("\n".join(failures))
        sys.exit(1)


if __name__ == "__main__":
    {"make": make, "check": check}[sys.argv[1]](sys.argv[2])
