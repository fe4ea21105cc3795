#!/usr/bin/env python3
"""Hand-made archive bytes for the reading commands' tests: members of the methods this
program only reads ("-lz4-", "-lz5-"), stored members, headers without a CRC field, damaged
headers and self-extracting prefixes.

Command line: zrvfix.py OUT KIND, where KIND names one of the archives in ARCHIVES. An archive
is its bytes, or a list of byte strings and numbers: a number is that many bytes of a hole, so
that members of gigabytes take no room on the disk."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from archive_bytes import crc16, header  # noqa: E402


def dos_stamp(year, month, day, hour=0, minute=0, second=0):
    """(time, date) words of a DOS time stamp."""
    return (hour << 11) | (minute << 5) | (second // 2), ((year - 1980) << 9) | (month << 5) | day


def stored(name, data, method=b"-zv0-", **options):
    return header(name, method, len(data), len(data), crc16(data), **options) + data


def lz5_literals(data):
    """data as "-lz5-" packed bytes made of literals only: a flag byte 0xFF per eight."""
    out = bytearray()
    for i in range(0, len(data), 8):
        group = data[i:i + 8]
        out.append((1 << len(group)) - 1 if len(group) < 8 else 0xFF)
        out += group
    return bytes(out)


def lz5(name, data, packed=None, **options):
    packed = lz5_literals(data) if packed is None else packed
    return header(name, b"-lz5-", len(packed), len(data), crc16(data), **options) + packed


STAMP = dos_stamp(1989, 7, 15, 12, 34, 56)

ARCHIVES = {
    # One member of each method this program reads but never writes, and a stored one.
    "methods": lambda: (stored(b"STORED.TXT", b"stored data\n", stamp=STAMP)
                        + stored(b"OLD.TXT", b"lz4 data\n", b"-lz4-", stamp=STAMP)
                        + lz5(b"LZ5.TXT", b"abcabcabc", packed=bytes([0x07, 0x61, 0x62, 0x63, 0xEE, 0xF3]),
                              stamp=STAMP)
                        + b"\0"),
    # A member without a CRC field between two ordinary ones.
    "no-crc": lambda: (stored(b"A.TXT", b"first\n", stamp=STAMP)
                       + stored(b"NOCRC.TXT", b"no crc\n", with_crc=False, stamp=STAMP)
                       + stored(b"B.TXT", b"last\n", stamp=STAMP) + b"\0"),
    # The middle member's data is damaged: its CRC no longer matches.
    "damaged": lambda: (stored(b"A.TXT", b"first\n", stamp=STAMP)
                        + header(b"BAD.TXT", b"-zv0-", 4, 4, crc16(b"good"), stamp=STAMP) + b"evil"
                        + stored(b"C.TXT", b"third\n", stamp=STAMP) + b"\0"),
    # The second header's checksum is off by one: the walk ends before it.
    "bad-checksum": lambda: (stored(b"A.TXT", b"first\n", stamp=STAMP)
                             + stored(b"HIDDEN.TXT", b"x", checksum_delta=1, stamp=STAMP)
                             + stored(b"C.TXT", b"third\n", stamp=STAMP) + b"\0"),
    # A second header with size byte 99.
    "size-99": lambda: (stored(b"A.TXT", b"first\n", stamp=STAMP)
                        + bytes([99]) + bytes(100) + b"\0"),
    # 1000 bytes of a self-extracting program in front of the members.
    "sfx": lambda: bytes((i * 7) & 0x7F for i in range(1000)) + stored(b"IN.TXT", b"behind a prefix\n",
                                                                        stamp=STAMP) + b"\0",
    # A stored member cut off by the end of the file.
    "cut-stored": lambda: header(b"CUT.TXT", b"-zv0-", 100, 100, 0, stamp=STAMP) + b"only a part",
    # Members stored with directories, one of them with an absolute stored name.
    "nested": lambda: (stored(b"SUB\\A.TXT", b"in sub\n", stamp=STAMP)
                       + stored(b"\\TOP\\B.TXT", b"at top\n", stamp=STAMP) + b"\0"),
    # Stored names that point outside the target directory, and a safe one behind them.
    "unsafe": lambda: (stored(b"..\\EVIL.TXT", b"evil\n", stamp=STAMP)
                       + stored(b"SUB\\..\\..\\EVIL2.TXT", b"evil\n", stamp=STAMP)
                       + stored(b"../EVIL3.TXT", b"evil\n", stamp=STAMP)
                       + stored(b"\x80/../EVIL4.TXT", b"evil\n", stamp=STAMP)
                       + stored(b"C:\\\\ROOTED.TXT", b"rooted\n", stamp=STAMP)
                       + stored(b"OK.TXT", b"fine\n", stamp=STAMP) + b"\0"),
    # Members that would reach through the links a test puts into the target (LD -> a directory
    # outside it; LOCKED.TXT and PLAIN.TXT -> files outside it), and a safe one behind them.
    "links": lambda: (stored(b"LD\\NEW\\EVIL.TXT", b"evil\n", stamp=STAMP)
                      + stored(b"LD\\PROFILE", b"evil profile\n", stamp=STAMP)
                      + stored(b"LOCKED.TXT", b"in place of a link\n", stamp=STAMP, attributes=0x21)
                      + stored(b"PLAIN.TXT", b"in place of a link\n", stamp=STAMP)
                      + stored(b"OK\\FINE.TXT", b"fine\n", stamp=STAMP) + b"\0"),
    # One member of 100 blocks and one of a single block, for the progress line.
    "big": lambda: (stored(b"BIG.BIN", bytes(i % 251 for i in range(100 * 4096)), stamp=STAMP)
                    + stored(b"SMALL.TXT", b"small\n", stamp=STAMP) + b"\0"),
    # A "-zv1-" member: a literal a, b and c in the adaptive code, CRC 0x9738.
    "frozen": lambda: (header(b"ABC.TXT", b"-zv1-", 4, 3, 0x9738, stamp=STAMP) + bytes([0xF6, 0xFB, 0xBD, 0xE0])
                       + stored(b"SUB\\PLAIN.TXT", b"plain\n", stamp=STAMP, attributes=0x21) + b"\0"),
    # An unknown method.
    "unknown": lambda: header(b"ODD.TXT", b"-zv9-", 3, 3, crc16(b"odd"), stamp=STAMP) + b"odd" + b"\0",
    # Names holding an escape sequence and other control bytes.
    "control-names": lambda: (stored(b"A\x1b[2J.TXT", b"clear\n", stamp=STAMP)
                              + stored(b"SUB\\B\x07\x7f.TXT", b"bell\n", stamp=STAMP) + b"\0"),
    # Sums of sizes at 2^32 - 1 and past it, the members' data holes: "-zv0-" members of
    # 4 GiB - 2 and 1 byte; a "-zv0-" member of 1 GiB and a "-zv1-" one of 4 GiB - 1 packed to 2 GiB.
    "sizes-to-4-gib": lambda: [header(b"HUGE.BIN", b"-zv0-", 0xFFFFFFFE, 0xFFFFFFFE, stamp=STAMP), 0xFFFFFFFE,
                               header(b"ONE.BIN", b"-zv0-", 1, 1, stamp=STAMP), 1, b"\0"],
    "sizes-past-4-gib": lambda: [header(b"GIB.BIN", b"-zv0-", 1 << 30, 1 << 30, stamp=STAMP), 1 << 30,
                                 header(b"HUGE.BIN", b"-zv1-", 1 << 31, 0xFFFFFFFF, stamp=STAMP), 1 << 31, b"\0"],
    # Bare names of 12 characters (the width of the listing's name column) and beyond.
    "long-names": lambda: (stored(b"README.DEBIAN", b"wide\n", stamp=STAMP)
                           + stored(b"DOC\\CHANGELOG.DEBIAN.GZ", b"wider\n", stamp=STAMP)
                           + stored(b"LICENSE.TEXT", b"fits\n", stamp=STAMP)
                           + stored(b"SUB\\CHANGES.TXT", b"fits\n", stamp=STAMP) + b"\0"),
    # For the options of scripts: a member in a directory, a name of CP866 letters, one with a
    # quote, a backslash and a control byte, one in mixed case, and one without a CRC field.
    "scripts": lambda: (stored(b"SUB\\README.TXT", b"read me\n", stamp=STAMP)
                        + stored("ДОК.TXT".encode("cp866"), b"\x00\x01\xff binary", stamp=STAMP, attributes=0x21)
                        + stored(b'Q"\x01.TXT', b"odd name\n", stamp=STAMP)
                        + stored(b"MiXed.txt", b"mixed\n", stamp=STAMP)
                        + stored(b"OLD.TXT", b"no crc", with_crc=False, stamp=STAMP) + b"\0"),
    # More members than 16 bits can count: 65,537 empty ones.
    "many": lambda: b"".join(stored(b"F%05d" % i, b"", stamp=STAMP) for i in range(65537)) + b"\0",
}


def main():
    out, kind = sys.argv[1], sys.argv[2]
    archive = ARCHIVES[kind]()
    with open(out, "wb") as f:
        for piece in archive if isinstance(archive, list) else [archive]:
            if isinstance(piece, int):
                f.seek(piece, os.SEEK_CUR)
            else:
                f.write(piece)


if __name__ == "__main__":
    main()
