#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into tests/fuzz/corpus/<target>/seed-*.

    python3 tests/fuzz/make_seeds.py build/driver/zrv

zrv itself freezes the members of the real archives; the rest (stored, -lz5- and damaged
members, hostile names, command lines, names) is made here. Every seed is small. Inputs that
fuzzing found are kept beside the seeds under other names and are not touched.
"""
import os
import pathlib
import random
import struct
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
import zrvtest  # noqa: E402
from archive_bytes import crc16, header  # noqa: E402

TEXT = (b"The archive keeps each member behind its header; the window is 4096 bytes.\r\n"
        b"Members melt back to their bytes, and the CRC tells when they do not.\r\n")


def sample_files():
    rng = random.Random(866)
    return {
        "README.TXT": TEXT * 6,
        "DATA.BIN": bytes(rng.randrange(256) for _ in range(300)),
        "EMPTY.TXT": b"",
        "WRAP.TXT": (TEXT * 40)[:4200],  # past the end of the window
        "REBUILD.BIN": noise(34000, 128, 2),  # frozen to more than 32454 symbols: a tree rebuild
        "SUB/NOTE.TXT": b"note\r\n" * 10,
        "SUB/DEEP/A.C": b"int main(void) { return 0; }\n",
    }


def run_zrv(zrv, directory, *words):
    zrvtest.run(zrv, words, directory).check_returncode()


def frozen_archives(zrv):
    """Archives that zrv makes of the sample files: flat, and with directories."""
    with tempfile.TemporaryDirectory() as work:
        root = pathlib.Path(work)
        for name, data in sample_files().items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_bytes(data)
        os.utime(root / "README.TXT", (315532800 + 86400, 315532800 + 86400))
        run_zrv(zrv, root, "a", "-m", "FLAT", "README.TXT", "DATA.BIN", "EMPTY.TXT")
        run_zrv(zrv, root, "a", "-m", "WRAP", "WRAP.TXT")
        run_zrv(zrv, root, "a", "-m", "REBUILD", "REBUILD.BIN")
        run_zrv(zrv, root, "a", "-r", "-m", "TREE", "SUB\\*.*")
        return {name: (root / (name + ".ZRV")).read_bytes() for name in ("FLAT", "WRAP", "TREE", "REBUILD")}


def members(archive):
    """(header bytes, packed data) of each member, walking from the first byte."""
    at = 0
    while at < len(archive) and archive[at] != 0:
        size = archive[at]
        head = archive[at:at + size + 2]
        packed = struct.unpack_from("<I", head, 7)[0]
        yield head, archive[at + size + 2:at + size + 2 + packed]
        at += size + 2 + packed


def member(name, method, data, packed=None, **fields):
    packed = data if packed is None else packed
    return header(name, method, len(packed), len(data), crc=crc16(data), **fields) + packed


def lz5_stream():
    """-lz5- data for "ABCABCABCXYZ": three literals, one match back to them, three literals."""
    flags = 0b1110111  # bit 0 first: literal, literal, literal, match, literal, literal, literal
    position = 4078  # the first literal's window position
    length = 6
    match = bytes([position & 0xFF, (position >> 4 & 0xF0) | (length - 3)])
    return bytes([flags]) + b"ABC" + match + b"XYZ", b"ABCABCABCXYZ"


def made_archives():
    """Stored, -lz5- and damaged members, headers of the older form, hostile names."""
    lz5, lz5_plain = lz5_stream()
    stored = member(b"STORED.TXT", b"-zv0-", TEXT)
    return {
        "stored": stored + b"\0",
        "lz5": member(b"OLD.TXT", b"-lz5-", lz5_plain, packed=lz5) + b"\0",
        "no-crc-field": header(b"NOCRC.TXT", b"-zv0-", len(TEXT), len(TEXT), with_crc=False) + TEXT + b"\0",
        "unknown-method": member(b"ODD.TXT", b"-zv9-", TEXT) + stored,
        "bad-checksum-second": stored + member(b"BAD.TXT", b"-zv0-", TEXT, checksum_delta=1),
        "crc-error": header(b"WRONG.TXT", b"-zv0-", len(TEXT), len(TEXT), crc=0x1234) + TEXT,
        "cut-short": member(b"CUT.TXT", b"-zv0-", TEXT)[:-20],
        "hostile-names": b"".join(member(name, b"-zv0-", b"x") for name in
                                  (b"..\\UP.TXT", b"C:\\ABS.TXT", b"\\ROOT.TXT", b"A\\..\\..\\B.TXT",
                                   b"\x80/SLASH.TXT", b"DIR\\\\TWO.TXT", b"DIR\\FILE.TXT", b"DIR")),
        "behind-prefix": b"MZ" + bytes(range(256)) * 2 + stored,
        # A broken header, behind it in its data one that passes the checks and whose size
        # leads past the next member: what --salvage must search past.
        "false-header-behind-damage": (
            stored + member(b"BAD.TXT", b"-zv0-", TEXT[:20] + header(b"F", b"-zv0-", 200, 200) + TEXT[20:],
                            checksum_delta=1)
            + stored + b"\0"),
    }


def decoder_seeds(archives):
    """Method bit, 18-bit size and the packed data of real members."""
    def control(melt, size):
        return bytes([(0 if melt else 1) | (size >> 16 & 3) << 1, size & 0xFF, size >> 8 & 0xFF])
    seeds = {}
    for name, archive in archives.items():
        for index, (head, packed) in enumerate(members(archive)):
            if head[2:7] == b"-zv1-":
                original = struct.unpack_from("<I", head, 11)[0]
                seeds[f"melt-{name.lower()}-{index}"] = control(True, original) + packed
    lz5, plain = lz5_stream()
    seeds["lz5-matches"] = control(False, len(plain)) + lz5
    seeds["lz5-past-the-end"] = control(False, 5000) + lz5
    seeds["melt-past-the-end"] = control(True, 5000) + b"\x12\x34"
    return seeds


def noise(size, values, seed):
    """Bytes drawn evenly from the first values byte values: few matches, mostly literals."""
    rng = random.Random(seed)
    return bytes(rng.randrange(values) for _ in range(size))


def argument_seeds():
    """ZORVA's value, then the words, all ended by zero bytes."""
    lines = {
        "extract": [b"", b"e", b"-x", b"ARC", b"OUT\\", b"*.TXT"],
        "zorva-switches": [b"-m -n\x08-c", b"a", b"ARC", b"*.*"],
        "usage": [b"", b"l", b"-?"],
        "extension-question": [b"", b"a", b"ARC.XYZ", b"A.C"],
        "viewer-and-work": [b"", b"p", b"-vLESS", b"-wC:TMP", b"A", b"B\\C.D"],
        "keyword": [b"-kGO", b"s", b"-x", b"ARC"],
        "bad-switch": [b"", b"t", b"-z", b"ARC"],
        "no-archive": [b"", b"d", b"-r2p+"],
        "many-patterns": [b"", b"l", b"ARC"] + [b"P%d.*" % i for i in range(70)],
        "drive-and-slashes": [b"", b"x", b"c:/dir/arc", b"d:", b"/a/*.c"],
        "cyrillic": [b"", b"l", "АРХИВ".encode(), "КАТАЛОГ\\".encode(), "ФАЙЛ.ТХТ".encode()],
    }
    return {name: b"\0".join(words) for name, words in lines.items()}


def name_seeds():
    """Split byte, then the two names."""
    pairs = {
        "pattern-and-name": (b"SUB\\A?.C", b"SUB\\AB.C"),
        "wildcards": (b"*.*", b"README.TXT"),
        "drive": (b"C:NAME.EXT", b"X:\\DIR\\NAME"),
        "lead-bytes": (b"\x80\\\x9f/\xe0.\xfd", b"\xa0\xe1\\x"),
        "long-parts": (b"ABCDEFGHIJ.KLMNO", b"abcdefgh.ijk"),
        "scratch-tree": (b"sub\\inner.txt", b"SUB2\\..\\mixed.C"),
        "cyrillic-file": ("ФАЙЛ.TXT".encode("cp866"), "файл.txt".encode("cp866")),
        "dots": (b".\\.\\A..B", b"..."),
    }
    return {name: bytes([len(a) * 256 // (len(a) + len(b))]) + a + b for name, (a, b) in pairs.items()}


def freeze_seeds():
    """Split byte, then the two files."""
    short_noise = noise(400, 256, 1)
    return {
        "text": b"\0" + TEXT * 4,
        "zeros-past-the-window": b"\0" + bytes(5000),
        "noise": b"\0" + short_noise,
        "long-then-short": b"\xf0" + TEXT * 3 + b"short tail",
        "short-then-long": b"\x10" + TEXT + short_noise,
        "runs": b"\x80" + b"a" * 300 + b"ab" * 200 + b"abc" * 100,
        # More than 32454 symbols: the Huffman tree is rebuilt once its root weighs 0x8000.
        "past-a-tree-rebuild": b"\0" + noise(34000, 128, 2),
    }


def with_packed_size(archive, size):
    """The archive with its first member's packed size field set to size, the header checksum
    made right again: a size field that lies."""
    length = archive[0]
    head = bytearray(archive[:length + 2])
    struct.pack_into("<I", head, 7, size)
    head[1] = sum(head[2:]) & 0xFF
    return bytes(head) + archive[length + 2:]


def updating_seeds(archives):
    """Small archives zrv made, then damaged ones: cut, padded past the end, sizes that lie."""
    flat, tree = archives["flat"], archives["tree"]
    first_packed = struct.unpack_from("<I", flat, 7)[0]
    return {
        "flat": flat,
        "tree": tree,
        "stored": archives["stored"],
        "empty": b"",
        "only-end": b"\0",
        "flat-cut-in-member": flat[:len(flat) // 2],
        "flat-cut-in-header": flat[:flat[0] + 2 + first_packed + 10],
        "flat-no-end": flat[:-1],
        "flat-padded-zeros": flat + bytes(64),
        "flat-padded-junk": flat + b"\x1a" * 31 + b"junk",
        "flat-size-too-long": with_packed_size(flat, first_packed + 40),
        "flat-size-too-short": with_packed_size(flat, max(first_packed - 40, 0)),
        "flat-size-huge": with_packed_size(flat, 0xFFFFFF00),
        "crc-error": archives["crc-error"] + b"\0",
    }


def write_corpus(target, seeds):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.glob("seed-*"):
        old.unlink()
    for name, data in seeds.items():
        (folder / ("seed-" + name)).write_bytes(data)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    zrv = str(pathlib.Path(sys.argv[1]).resolve())
    archives = {name.lower(): data for name, data in frozen_archives(zrv).items()}
    archives.update(made_archives())
    rebuild = archives.pop("rebuild")  # too long to be a useful archive seed: melted only
    write_corpus("header", archives)
    write_corpus("reading", archives)
    write_corpus("updating", updating_seeds(archives))
    write_corpus("decoders", decoder_seeds(dict(archives, rebuild=rebuild)))
    write_corpus("arguments", argument_seeds())
    write_corpus("names", name_seeds())
    write_corpus("freeze_melt", freeze_seeds())


if __name__ == "__main__":
    main()
