#!/usr/bin/env python3
"""The DOS cases: self-extracting files made by zrv s, run in DOSBox.

Usage: run_dos.py ZRV HOOK GROUP [CASE ...]. HOOK is the resident test helper (hook.asm).
Every case of the group runs in its own folder, several at a time. Each case makes its
archive, builds the self-extracting file with zrv s, runs it in one DOSBox session (one or
more steps) and checks the output text, the exit codes, the files left behind and, where the
helper is loaded, the DOS calls it logged."""
import os
import shutil
import struct
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import zrvtest  # noqa: E402
from dosrun import (Step, build_sfx, frozen, header, letters, members, method_of, noise, renamed, resized,  # noqa: E402
                    run, stored, text, STAMP)

SMALL_BANNER = b"Zorva's SFX 1.14S\r\n\n"
LARGE_BANNER = b"Zorva's SFX 1.14L\r\n\n"
SHADE = b"\xb0"
TEXT = text(20000, 1)         # five blocks, frozen
NOISE = noise(5000, 2)        # stored: does not shrink
HELLO = b"hello, DOS\r\n"
FILL = noise(700000, 13)      # more than the small form can hold in memory
INFLATED = 0x7F000000         # an original size of 2.1 GB (the melt counts it as signed): one byte changed
CASES = {}


def case(group, hook=False):
    def register(function):
        CASES.setdefault(group, []).append((function.__name__, function, hook))
        return function
    return register


class Check:
    def __init__(self, directory):
        self.directory = directory
        self.problems = []

    def equal(self, what, got, want):
        if got != want:
            self.problems.append(f"{what}:\n  expected {want!r}\n  got      {got!r}")

    def file(self, name, want):
        """want: the bytes, or None when the file must not exist."""
        got = zrvtest.read(self.directory, name)
        if got != want:
            show = (lambda b: b if b is None or len(b) < 60 else f"{len(b)} bytes")
            self.problems.append(f"file {name}: expected {show(want)!r}, got {show(got)!r}")

    def names(self, want):
        """Every file left in the folder, directories as paths."""
        got = sorted(os.path.relpath(os.path.join(root, f), self.directory).replace("/", "\\")
                     for root, _, files in os.walk(self.directory) for f in files)
        self.equal("files left", got, sorted(want))


def make(zrv, directory, archive, args=(), keys=b""):
    built = build_sfx(zrv, directory, archive, list(args), keys)
    if built.returncode != 0:
        raise RuntimeError(f"zrv s failed: {built.stdout!r} {built.stderr!r}")
    return built


def make_as(zrv, directory, name, archive, args=()):
    """The self-extracting file of archive under name (with its extension)."""
    make(zrv, directory, archive, args)
    made = "ARC.EXE" if os.path.exists(os.path.join(directory, "ARC.EXE")) else "ARC.COM"
    os.rename(os.path.join(directory, made), os.path.join(directory, name))


def inflated_members(zrv):
    """A frozen member whose header claims 2.1 GB, with a sound member behind it; and a stored
    one claiming as much as the archive's last member."""
    (member,) = frozen(zrv, {"BIG.TXT": TEXT})
    return resized(member, INFLATED) + stored(b"LATER.TXT", HELLO), resized(stored(b"S.TXT", HELLO), INFLATED)


# The small stub.

@case("small")
def com_extracts_frozen_stored_and_empty(zrv, d, c):
    parts = frozen(zrv, {"TEXT.TXT": TEXT, "NOISE.BIN": NOISE, "EMPTY.TXT": b"", "HELLO.TXT": HELLO})
    c.equal("methods", [method_of(m) for m in parts], [b"-zv1-", b"-zv0-", b"-zv0-", b"-zv0-"])
    make(zrv, d, b"".join(parts))
    (r,) = run(d, [Step("ARC.COM")])
    c.equal("output", r.out, SMALL_BANNER + b"TEXT.TXT " + SHADE * 5 + b"\r\nNOISE.BIN " + SHADE * 2
            + b"\r\nEMPTY.TXT \r\nHELLO.TXT " + SHADE + b"\r\n")
    c.equal("exit code", r.rc, 0)
    for name, data in (("TEXT.TXT", TEXT), ("NOISE.BIN", NOISE), ("EMPTY.TXT", b""), ("HELLO.TXT", HELLO)):
        c.file(name, data)


@case("small")
def exe_form_reaches_past_64k(zrv, d, c):
    big_text = text(300000, 3)
    big_noise = noise(70000, 4)
    parts = frozen(zrv, {"BIG.TXT": big_text, "BIG.BIN": big_noise, "HELLO.TXT": HELLO})
    make(zrv, d, b"".join(parts))
    c.equal("EXE signature", zrvtest.read(d, "ARC.EXE")[:2], b"MZ")
    (r,) = run(d, [Step("ARC.EXE")])
    c.equal("exit code", r.rc, 0)
    c.equal("output ends", r.out[-13:], b"HELLO.TXT " + SHADE + b"\r\n")
    c.file("BIG.TXT", big_text)
    c.file("BIG.BIN", big_noise)
    c.file("HELLO.TXT", HELLO)


@case("small")
def frozen_multiple_of_4096_gets_a_mark_for_the_empty_last_block(zrv, d, c):
    data = text(8192, 5)
    parts = frozen(zrv, {"EVEN.TXT": data}) + [stored(b"EVEN.BIN", noise(8192, 6))]
    make(zrv, d, b"".join(parts))
    (r,) = run(d, [Step("ARC.COM")])
    c.equal("output", r.out, SMALL_BANNER + b"EVEN.TXT " + SHADE * 3 + b"\r\nEVEN.BIN " + SHADE * 2 + b"\r\n")
    c.file("EVEN.TXT", data)


@case("small")
def tree_rebuilds_within_a_member(zrv, d, c):
    data = letters(60000, 9)
    parts = frozen(zrv, {"MANY.TXT": data, "AFTER.TXT": HELLO})
    c.equal("methods", [method_of(m) for m in parts], [b"-zv1-", b"-zv0-"])
    make(zrv, d, b"".join(parts))
    (r,) = run(d, [Step("ARC.COM")])
    c.equal("output", r.out, SMALL_BANNER + b"MANY.TXT " + SHADE * 15 + b"\r\nAFTER.TXT " + SHADE + b"\r\n")
    c.equal("exit code", r.rc, 0)
    c.file("MANY.TXT", data)
    c.file("AFTER.TXT", HELLO)


@case("small")
def directories_are_cut_off(zrv, d, c):
    (member,) = frozen(zrv, {"DEEP.TXT": TEXT})
    archive = renamed(member, b"SUB\\DIR\\DEEP.TXT") + stored(b"SUB\\HELLO.TXT", HELLO)
    make(zrv, d, archive)
    (r,) = run(d, [Step("ARC.COM")])
    c.equal("exit code", r.rc, 0)
    c.file("DEEP.TXT", TEXT)
    c.file("HELLO.TXT", HELLO)
    c.names(["ARC.COM", "DEEP.TXT", "HELLO.TXT"])


@case("small")
def widest_dos_names(zrv, d, c):
    """The longest names the builder lets into the small form fill the stub's header buffer."""
    names = [b"ABCDEFGH.TXT", b"ABCDEFGH", b"A.B", b"12345678.9AB"]
    make(zrv, d, stored(b"SUB\\DIR\\" + names[0], HELLO) + b"".join(stored(n, n) for n in names[1:]))
    (r,) = run(d, [Step("ARC.COM")])
    c.equal("output", r.out, SMALL_BANNER + b"".join(n + b" " + SHADE + b"\r\n" for n in names))
    c.equal("exit code", r.rc, 0)
    c.file("ABCDEFGH.TXT", HELLO)
    for n in names[1:]:
        c.file(n.decode(), n)


def filled(zrv, fill):
    """Members around a stored fill of fill bytes: text frozen before and after it."""
    head, tail = frozen(zrv, {"HEAD.TXT": TEXT, "TAIL.TXT": text(30000, 11)})
    return head + stored(b"FILL.BIN", FILL[:fill]) + tail


@case("small")
def largest_small_exe_runs(zrv, d, c):
    """The largest small form that zrv s makes loads whole into the memory DOS gives it and
    runs with its work area behind the file: every member comes out, the last from its end."""
    def made(fill):
        built = build_sfx(zrv, d, filled(zrv, fill), [])
        if built.returncode == 0:
            os.unlink(os.path.join(d, "ARC.EXE"))
        return built.returncode == 0
    fits, refused = 500000, len(FILL)
    c.equal("a fill of 500000 bytes is made", made(fits), True)
    c.equal(f"a fill of {refused} bytes is refused", made(refused), False)
    while refused - fits > 1:
        middle = (fits + refused) // 2
        fits, refused = (middle, refused) if made(middle) else (fits, middle)
    make(zrv, d, filled(zrv, fits))
    (r,) = run(d, [Step("ARC.EXE")])
    last = b"TAIL.TXT " + SHADE * 8 + b"\r\n"
    c.equal("output ends", r.out[-len(last):], last)
    c.equal("exit code", r.rc, 0)
    c.file("HEAD.TXT", TEXT)
    c.file("FILL.BIN", FILL[:fits])
    c.file("TAIL.TXT", text(30000, 11))


@case("small")
def existing_file_question(zrv, d, c):
    archive = stored(b"OLD.TXT", b"new contents\r\n") + stored(b"KEEP.TXT", b"kept?\r\n") + stored(b"B.TXT", b"b")
    make(zrv, d, archive)
    zrvtest.put(d, "OLD.TXT", b"old\r\n")
    zrvtest.put(d, "KEEP.TXT", b"keep me\r\n")
    (r,) = run(d, ["RESCAN", Step("ARC.COM", b"xqYn")])
    c.equal("output", r.out, SMALL_BANNER + b"OLD.TXT Overwrite [Y/N] Y " + SHADE + b"\r\n"
            + b"KEEP.TXT Overwrite [Y/N] N \r\nB.TXT " + SHADE + b"\r\n")
    c.equal("exit code", r.rc, 0)
    c.file("OLD.TXT", b"new contents\r\n")
    c.file("KEEP.TXT", b"keep me\r\n")
    c.file("B.TXT", b"b")


@case("small")
def screen_member(zrv, d, c):
    shown = bytes(range(0x41, 0x41 + 26)) * 4 + b"\r\n"
    archive = stored(b"!", shown) + stored(b"AFTER.TXT", HELLO)
    make(zrv, d, archive)
    yes, no = run(d, [Step("ARC.COM", b"y"), "DEL AFTER.TXT", Step("ARC.COM", b"N")])
    c.equal("output after Y", yes.out, SMALL_BANNER + shown + b"[Y/N] Y \r\nAFTER.TXT " + SHADE + b"\r\n")
    c.equal("exit code after Y", yes.rc, 0)
    c.equal("output after N", no.out, SMALL_BANNER + shown + b"[Y/N] N ")
    c.equal("exit code after N", no.rc, 0)
    c.names(["ARC.COM"])


@case("small")
def crc_mismatch_removes_the_file(zrv, d, c):
    (good,) = frozen(zrv, {"GOOD.TXT": TEXT})
    (bad,) = frozen(zrv, {"BAD.TXT": text(9000, 7)})
    bad = bad[:-1] + bytes([bad[-1] ^ 0x5A])
    make(zrv, d, good + bad + stored(b"LATER.TXT", HELLO))
    (r,) = run(d, [Step("ARC.COM")])
    want = b"\r\nBAD.TXT " + SHADE * 3 + b"CRC Error\r\n"
    c.equal("output ends", r.out[-len(want):], want)
    c.equal("exit code", r.rc, 1)
    c.file("GOOD.TXT", TEXT)
    c.file("BAD.TXT", None)
    c.file("LATER.TXT", None)


@case("small")
def header_without_crc_field_is_not_tested(zrv, d, c):
    archive = stored(b"NOCRC.TXT", b"wrong but unchecked", with_crc=False) + stored(b"B.TXT", b"b")
    make(zrv, d, archive)
    (r,) = run(d, [Step("ARC.COM")])
    c.equal("exit code", r.rc, 0)
    c.file("NOCRC.TXT", b"wrong but unchecked")
    c.file("B.TXT", b"b")


@case("small")
def damaged_headers_end_with_header_error(zrv, d, c):
    make(zrv, d, stored(b"A.TXT", b"a") + stored(b"B.TXT", b"b") + stored(b"C.TXT", b"c"))
    image = bytearray(zrvtest.read(d, "ARC.COM"))
    second = len(image) - 1 - 2 * len(stored(b"A.TXT", b"a"))
    image[second + 1] ^= 1  # the checksum of B.TXT's header
    for name, data in (("SUM.COM", bytes(image)),
                       ("METHOD.COM", bytes(image[:second]) + header(b"B.TXT", b"-zv2-", 1, 1, 0) + b"b\0"),
                       ("LONG.COM", bytes(image[:second]) + stored(b"LONGER-THAN-8.3-NAME.TXT", b"b") + b"\0")):
        zrvtest.put(d, name, data)
    results = run(d, [Step("SUM.COM"), "DEL A.TXT", Step("METHOD.COM"), "DEL A.TXT", Step("LONG.COM")])
    for r in results:
        c.equal("output", r.out, SMALL_BANNER + b"A.TXT " + SHADE + b"\r\nHeader Error\r\n")
        c.equal("exit code", r.rc, 1)
    c.file("B.TXT", None)


@case("small")
def inflated_sizes_end_with_the_data(zrv, d, c):
    """The decoder stops where the member's packed bytes end, the stored copy where the file does,
    and the member fails its CRC test; an unbounded run would meet the file-size limit instead."""
    frozen_archive, stored_archive = inflated_members(zrv)
    make_as(zrv, d, "FROZEN.COM", frozen_archive)
    make_as(zrv, d, "STORED.COM", stored_archive)
    melted, copied = run(d, [Step("FROZEN.COM"), Step("STORED.COM")])
    c.equal("frozen output", melted.out, SMALL_BANNER + b"BIG.TXT " + SHADE * 5 + b"CRC Error\r\n")
    c.equal("frozen exit code", melted.rc, 1)
    c.equal("stored output", copied.out, SMALL_BANNER + b"S.TXT " + SHADE + b"CRC Error\r\n")
    c.equal("stored exit code", copied.rc, 1)
    c.names(["FROZEN.COM", "STORED.COM"])


@case("small", hook=True)
def time_stamps_are_set_from_the_headers(zrv, d, c):
    archive = stored(b"A.TXT", b"a", stamp=(0x1234, 0x2345)) + stored(b"B.TXT", b"b", stamp=STAMP)
    make(zrv, d, archive)
    (r,) = run(d, ["HOOK", Step("ARC.COM"), "HOOK D"])
    c.equal("exit code", r.rc, 0)
    log = zrvtest.read(d, "HOOK.LOG") or b""
    c.equal("logged calls", log, b"T 1234 2345 \r\nT %04X %04X \r\n" % STAMP)


# The large stub.

def nested(zrv):
    """A frozen member of more than one 16 KB input chunk with a directory, a stored one with
    a rooted name, and a plain one."""
    big = text(150000, 8)
    (member,) = frozen(zrv, {"BIG.TXT": big})
    assert member[7] | member[8] << 8 | member[9] << 16 > 16384
    return (renamed(member, b"SUB\\BIG.TXT") + stored(b"\\TOP\\F.TXT", HELLO)
            + stored(b"PLAIN.TXT", b"plain\r\n")), big


@case("large")
def bare_names_by_default(zrv, d, c):
    archive, big = nested(zrv)
    make(zrv, d, archive, ["-x"])
    (r,) = run(d, [Step("ARC.EXE")])
    c.equal("output", r.out, LARGE_BANNER + b"BIG.TXT " + b"." * 37 + b"\r\nF.TXT .\r\nPLAIN.TXT .\r\n")
    c.equal("exit code", r.rc, 0)
    c.names(["ARC.EXE", "BIG.TXT", "F.TXT", "PLAIN.TXT"])
    c.file("BIG.TXT", big)


@case("large")
def tree_rebuilds_within_a_member(zrv, d, c):
    data = letters(60000, 9)
    parts = frozen(zrv, {"MANY.TXT": data, "AFTER.TXT": HELLO})
    make(zrv, d, b"".join(parts), ["-x"])
    (r,) = run(d, [Step("ARC.EXE")])
    c.equal("output", r.out, LARGE_BANNER + b"MANY.TXT " + b"." * 15 + b"\r\nAFTER.TXT .\r\n")
    c.equal("exit code", r.rc, 0)
    c.file("MANY.TXT", data)
    c.file("AFTER.TXT", HELLO)


@case("large")
def option_x_keeps_directories_below_the_current_one(zrv, d, c):
    archive, big = nested(zrv)
    make(zrv, d, archive, ["-x"])
    (r,) = run(d, [Step("ARC.EXE -x")])
    c.equal("exit code", r.rc, 0)
    c.names(["ARC.EXE", "SUB\\BIG.TXT", "TOP\\F.TXT", "PLAIN.TXT"])
    c.file("SUB\\BIG.TXT", big)
    c.file("TOP\\F.TXT", HELLO)


@case("large")
def option_e_names_the_destination(zrv, d, c):
    archive, big = nested(zrv)
    make(zrv, d, archive, ["-x"])
    os.makedirs(os.path.join(d, "X"))
    bare, kept, empty = run(d, [Step("ARC.EXE -eOUT"), Step("ARC.EXE -xeC:\\X\\DEEP/"), Step("ARC.EXE /e")])
    for r in (bare, kept, empty):
        c.equal("exit code", r.rc, 0)
    c.equal("output with e and x", kept.out[len(LARGE_BANNER):][:22], b"C:\\X\\DEEP/SUB\\BIG.TXT ")
    c.names(["ARC.EXE", "OUT\\BIG.TXT", "OUT\\F.TXT", "OUT\\PLAIN.TXT", "X\\DEEP\\SUB\\BIG.TXT",
             "X\\DEEP\\TOP\\F.TXT", "X\\DEEP\\PLAIN.TXT", "BIG.TXT", "F.TXT", "PLAIN.TXT"])
    c.file("X\\DEEP\\SUB\\BIG.TXT", big)


@case("large")
def names_that_leave_the_destination_are_skipped(zrv, d, c):
    archive = (stored(b"..\\EVIL1.TXT", b"e") + stored(b"SUB\\..\\..\\EVIL2.TXT", b"e") + stored(b"../EVIL3.TXT", b"e")
               + stored(b"C:\\\\ROOTED.TXT", b"r") + stored(b"SUB\\..", b"e") + stored(b"A:B.TXT", b"d")
               + stored(b"OK.TXT", b"fine"))
    make(zrv, d, archive, ["-x"])
    os.makedirs(os.path.join(d, "IN"))
    x, bare = run(d, [Step("ARC.EXE -xeIN"), Step("ARC.EXE -eIN")])
    c.equal("output with x", x.out, LARGE_BANNER + b"..\\EVIL1.TXT Skipped\r\nSUB\\..\\..\\EVIL2.TXT Skipped\r\n"
            b"../EVIL3.TXT Skipped\r\nIN\\ROOTED.TXT .\r\nSUB\\.. Skipped\r\nIN\\B.TXT .\r\nIN\\OK.TXT .\r\n")
    c.equal("exit code", x.rc, 0)
    c.equal("exit code without x", bare.rc, 0)
    c.names(["ARC.EXE", "IN\\ROOTED.TXT", "IN\\B.TXT", "IN\\OK.TXT", "IN\\EVIL1.TXT", "IN\\EVIL2.TXT", "IN\\EVIL3.TXT"])


@case("large", hook=True)
def directories_pair_two_byte_characters_from_the_first_byte(zrv, d, c):
    """A path that begins with a capital Cyrillic letter, the first byte of a two-byte character:
    its bytes pair from the first one, so a backslash that is a second byte separates nothing.
    DOSBox makes no names of most bytes above 7Fh, so the directories asked for are read from
    the helper's log; the last path uses one it does make (F6h), and its file is extracted."""
    rows = [("ФАЙЛ\\ДОКИ\\A.TXT", ["ФАЙЛ", "ФАЙЛ\\ДОКИ"], b" Write Error\r\n", 1),
            ("ФАЙЛЫ\\ДОК\\A.TXT", [], b" Write Error\r\n", 1),  # both backslashes are second bytes
            ("ЎЎ\\D\\A.TXT", ["ЎЎ", "ЎЎ\\D"], b" .\r\n", 0)]
    for i, (path, _, _, _) in enumerate(rows):
        # zrv s refuses the second path (DOS splits it at the backslashes the stub pairs), so
        # its member goes in under a name of the same length with the same separators.
        member = stored(path.encode("cp866"), HELLO)
        stand_in = stored(bytes(b if b < 0x80 else ord("A") for b in path.encode("cp866")), HELLO)
        make_as(zrv, d, f"ARC{i}.EXE", stand_in, ["-x"])
        zrvtest.put(d, f"ARC{i}.EXE", zrvtest.read(d, f"ARC{i}.EXE").replace(stand_in, member))
    results = run(d, ["HOOK"] + [Step(f"ARC{i}.EXE -x") for i in range(len(rows))] + ["HOOK D"])
    for (path, _, end, rc), r in zip(rows, results):
        c.equal(f"output for {path}", r.out, LARGE_BANNER + path.encode("cp866") + end)
        c.equal(f"exit code for {path}", r.rc, rc)
    log = zrvtest.read(d, "HOOK.LOG") or b""
    made = [line[2:] for line in log.split(b"\r\n") if line.startswith(b"M ")]
    c.equal("directories asked for", made, [m.encode("cp866") for row in rows for m in row[1]])
    c.equal("extracted below them", os.path.isfile(os.path.join(d.encode(), b"\xf6\xf6", b"D", b"A.TXT")), True)


@case("large")
def inflated_sizes_end_with_the_data(zrv, d, c):
    """The decoder stops where the member's packed bytes end (or its file does), the stored copy
    where the file does, and the member fails its CRC test; an unbounded run would meet the
    file-size limit instead."""
    frozen_archive, stored_archive = inflated_members(zrv)
    make_as(zrv, d, "FROZEN.EXE", frozen_archive, ["-x"])
    make_as(zrv, d, "STORED.EXE", stored_archive, ["-x"])
    image = zrvtest.read(d, "FROZEN.EXE")
    first = image.index(b"-zv1-") - 2
    data = first + 2 + image[first]
    packed = struct.unpack_from("<I", image, first + 7)[0]
    zrvtest.put(d, "CUT.EXE", image[:data + packed // 2])
    melted, copied, cut = run(d, [Step("FROZEN.EXE"), Step("STORED.EXE"), Step("CUT.EXE")])
    c.equal("frozen output", melted.out, LARGE_BANNER + b"BIG.TXT .....CRC Error\r\n")
    c.equal("frozen exit code", melted.rc, 1)
    c.equal("stored output", copied.out, LARGE_BANNER + b"S.TXT .CRC Error\r\n")
    c.equal("stored exit code", copied.rc, 1)
    marks = cut.out[len(LARGE_BANNER + b"BIG.TXT "):-len(b"CRC Error\r\n")]
    c.equal("cut output", (cut.out.startswith(LARGE_BANNER + b"BIG.TXT "), cut.out.endswith(b"CRC Error\r\n")), (True, True))
    c.equal("cut: at most the marks of the whole member", set(marks) <= {ord(".")} and len(marks) <= 5, True)
    c.equal("cut exit code", cut.rc, 1)
    c.names(["FROZEN.EXE", "STORED.EXE", "CUT.EXE"])


@case("large")
def existing_file_question_and_screen_member(zrv, d, c):
    shown = b"Read me first.\r\n"
    archive = stored(b"!", shown) + stored(b"OLD.TXT", b"new\r\n") + stored(b"KEEP.TXT", b"new\r\n")
    make(zrv, d, archive, ["-x"])
    zrvtest.put(d, "OLD.TXT", b"old\r\n")
    zrvtest.put(d, "KEEP.TXT", b"old\r\n")
    go, stop = run(d, ["RESCAN", Step("ARC.EXE", b"yyn"), Step("ARC.EXE", b"n")])
    c.equal("output", go.out, LARGE_BANNER + shown + b"[Y/N] Y \r\nOLD.TXT Overwrite [Y/N] Y .\r\n"
            b"KEEP.TXT Overwrite [Y/N] N \r\n")
    c.equal("exit code", go.rc, 0)
    c.equal("output after N", stop.out, LARGE_BANNER + shown + b"[Y/N] N ")
    c.equal("exit code after N", stop.rc, 0)
    c.file("OLD.TXT", b"new\r\n")
    c.file("KEEP.TXT", b"old\r\n")


@case("large")
def crc_and_header_errors(zrv, d, c):
    (bad,) = frozen(zrv, {"BAD.TXT": text(9000, 7)})
    bad = bad[:-1] + bytes([bad[-1] ^ 0x5A])
    make(zrv, d, stored(b"A.TXT", b"a") + bad, ["-x"])
    image = zrvtest.read(d, "ARC.EXE")
    first = image.index(b"-zv0-") - 2
    zrvtest.put(d, "HDR.EXE", image[:first] + stored(b"A.TXT", b"a", checksum_delta=1) + b"\0")
    crc, hdr = run(d, [Step("ARC.EXE"), Step("HDR.EXE")])
    c.equal("CRC output", crc.out, LARGE_BANNER + b"A.TXT .\r\nBAD.TXT ...CRC Error\r\n")
    c.equal("CRC exit code", crc.rc, 1)
    c.equal("header output", hdr.out, LARGE_BANNER + b"Header Error\r\n")
    c.equal("header exit code", hdr.rc, 1)
    c.file("BAD.TXT", None)


@case("large")
def archive_beyond_the_small_form(zrv, d, c):
    """What the small form cannot hold in memory the large one reads from its file."""
    archive = filled(zrv, len(FILL))
    refused = build_sfx(zrv, d, archive, [])
    c.equal("small form refused", refused.returncode, 2)
    make(zrv, d, archive, ["-x"])
    (r,) = run(d, [Step("ARC.EXE")])
    c.equal("output", r.out, LARGE_BANNER + b"HEAD.TXT .....\r\nFILL.BIN " + b"." * 171 + b"\r\nTAIL.TXT ........\r\n")
    c.equal("exit code", r.rc, 0)
    c.file("HEAD.TXT", TEXT)
    c.file("FILL.BIN", FILL)
    c.file("TAIL.TXT", text(30000, 11))


def batch_archive(keyword_args):
    batch = b"@ECHO OFF\r\nECHO ran>RAN.TXT\r\n"
    return stored(b"AUTO-ZRV.BAT", batch) + stored(b"DATA.TXT", HELLO), ["-x"] + keyword_args


@case("large", hook=True)
def key_word_runs_the_batch_file(zrv, d, c):
    archive, args = batch_archive(["-kSECRET"])
    make(zrv, d, archive, args)
    os.makedirs(os.path.join(d, "OUT"))
    (r,) = run(d, ["HOOK", Step("ARC.EXE -eOUT X SECRET"), "HOOK D"])
    c.equal("exit code", r.rc, 0)
    c.equal("output", r.out, LARGE_BANNER + b"AUTO-ZRV.BAT .\r\nOUT\\DATA.TXT .\r\n")
    c.file("RAN.TXT", b"ran\r\n")
    c.file("OUT\\AUTO-ZRV.BAT", None)
    log = zrvtest.read(d, "HOOK.LOG")
    c.equal("command passed", [l for l in log.split(b"\r\n") if l.startswith(b"C ")], [b"C AUTO-ZRV"])


@case("large", hook=True)
def wrong_or_missing_key_word_runs_nothing(zrv, d, c):
    archive, args = batch_archive(["-kSECRET"])
    make(zrv, d, archive, args)
    steps = [Step(f"ARC.EXE {words}") for words in ("secret", "SECRETS", "SECRET X", "")]
    results = run(d, ["HOOK"] + steps + ["HOOK D"])
    for r in results:
        c.equal("exit code", r.rc, 0)
    c.file("RAN.TXT", None)
    c.equal("log", zrvtest.read(d, "HOOK.LOG").count(b"C "), 0)


@case("large", hook=True)
def no_key_word_never_runs_the_batch_file(zrv, d, c):
    archive, args = batch_archive([])
    make(zrv, d, archive, args)
    results = run(d, ["HOOK", Step("ARC.EXE"), Step("ARC.EXE X"), "HOOK D"])
    for r in results:
        c.equal("exit code", r.rc, 0)
    c.file("RAN.TXT", None)
    c.file("AUTO-ZRV.BAT", b"@ECHO OFF\r\nECHO ran>RAN.TXT\r\n")


@case("large", hook=True)
def option_a_sets_attributes_after_the_time_stamp(zrv, d, c):
    archive = stored(b"RO.TXT", b"r", attributes=0x21) + stored(b"PLAIN.TXT", b"p", stamp=(0x1111, 0x2222))
    make(zrv, d, archive, ["-x"])
    plain, with_a = run(d, ["HOOK", Step("ARC.EXE", b"yy"), "HOOK D", "COPY HOOK.LOG FIRST.LOG",
                            Step("ARC.EXE -a", b"yy"), "HOOK D"])
    c.equal("exit codes", (plain.rc, with_a.rc), (0, 0))
    first = zrvtest.read(d, "FIRST.LOG")
    both = zrvtest.read(d, "HOOK.LOG")
    stamp = b"T %04X %04X \r\n" % STAMP
    c.equal("calls without a", first, stamp + b"T 1111 2222 \r\n")
    c.equal("calls with a", both[len(first):], stamp + b"A 0021 RO.TXT\r\nT 1111 2222 \r\nA 0020 PLAIN.TXT\r\n")


@case("large")
def own_file_under_another_name_and_under_dos_2(zrv, d, c):
    make(zrv, d, stored(b"A.TXT", b"a"), ["-x"])
    shutil.copy(os.path.join(d, "ARC.EXE"), os.path.join(d, "OTHER.EXE"))
    renamed_3, own_2, renamed_2 = run(d, [Step("OTHER.EXE"), "DEL A.TXT", "VER SET 2 0", Step("ARC.EXE"),
                                          "DEL A.TXT", "DEL ARC.EXE", Step("OTHER.EXE")])
    c.equal("renamed copy under DOS 3", (renamed_3.out, renamed_3.rc), (LARGE_BANNER + b"A.TXT .\r\n", 0))
    c.equal("own name under DOS 2", (own_2.out, own_2.rc), (LARGE_BANNER + b"A.TXT .\r\n", 0))
    c.equal("renamed copy under DOS 2", (renamed_2.out, renamed_2.rc),
            (LARGE_BANNER + b"Rename to ARC.EXE     \r\n", 1))


def run_case(zrv, hook, group, name, function, uses_hook):
    with zrvtest.scratch(f"zrv-dos-{name[:20]}-") as directory:
        check = Check(directory)
        try:
            function(zrv, directory, check)
        except Exception as error:  # a case that cannot even run is a failure of its own
            check.problems.append(f"{type(error).__name__}: {error}")
    return name, check.problems


def main():
    zrv, hook, group = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    wanted = set(sys.argv[4:])
    cases = [c for c in CASES[group] if not wanted or c[0] in wanted]
    import dosrun
    dosrun.HOOK_PATH = hook
    with ThreadPoolExecutor(max_workers=4) as pool:
        outcomes = list(pool.map(lambda c: run_case(zrv, hook, group, *c), cases))
    failed = 0
    for name, problems in outcomes:
        if problems:
            failed += 1
            print(f"FAIL {group}.{name}\n  " + "\n  ".join("\n  ".join(p.splitlines()) for p in problems))
        else:
            print(f"ok   {group}.{name}")
    print(f"{len(outcomes) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
