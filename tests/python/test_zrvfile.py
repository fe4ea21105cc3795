"""The Python module over libzrv: the members' facts against headers written by hand, the
exceptions, the stream protocol, read() against what the program itself gives, threads, and
python -m zrv."""
import concurrent.futures
import io
import random
import subprocess
import sys

import pytest

import zrv
from conftest import crc16, run_zrv, stored_member

# "DOCS\Привет.TXT" in code page 866.
CYRILLIC_NAME = b"DOCS\\\x8f\xe0\xa8\xa2\xa5\xe2.TXT"
HAND_DATA = b"hello, archive\r\n" * 20
PREFIX = b"STUB"  # bytes before the first header, as a self-extracting file has


@pytest.fixture
def hand_made(tmp_path):
    """Two members behind a prefix: one with a CRC field, one of the older form without."""
    first = stored_member(CYRILLIC_NAME, HAND_DATA, date=(9 << 9) | (7 << 5) | 15, time=(12 << 11) | (35 << 5) | 20,
                          attributes=0x21)
    second = stored_member(b"OLD.TXT", b"old", with_crc=False)
    path = tmp_path / "HAND.ZRV"
    path.write_bytes(PREFIX + first + second + b"\0")
    return path, len(PREFIX), len(PREFIX) + len(first)


def test_info_fields_are_the_header_s(hand_made):
    path, first_at, second_at = hand_made
    with zrv.ZrvFile(path) as archive:
        assert archive.namelist() == ["DOCS/Привет.TXT", "OLD.TXT"]
        info = archive.getinfo("DOCS/Привет.TXT")
        assert info.raw_name == CYRILLIC_NAME
        assert (info.file_size, info.compress_size, info.method) == (len(HAND_DATA), len(HAND_DATA), "-zv0-")
        assert info.date_time == (1989, 7, 15, 12, 35, 40)
        assert info.attributes == 0x21
        assert info.header_offset == first_at
        assert info.data_offset == first_at + 2 + 22 + len(CYRILLIC_NAME)
        assert info.CRC == crc16(HAND_DATA)
        old = archive.infolist()[1]
        assert (old.CRC, old.has_crc, old.header_offset) == (None, False, second_at)
        assert archive.read(old) == b"old"


def test_stream_protocol(hand_made):
    path, _, _ = hand_made
    with zrv.ZrvFile(path) as archive:
        with archive.open("DOCS/Привет.TXT") as stream:
            assert isinstance(stream, io.BufferedIOBase) and stream.readable()
            pieces = []
            while piece := stream.read(7):
                pieces.append(piece)
            assert b"".join(pieces) == HAND_DATA
            assert stream.read() == b""
        with archive.open("DOCS/Привет.TXT") as stream:
            assert stream.read(-1) == HAND_DATA
        with archive.open("DOCS/Привет.TXT") as stream:
            buffer = bytearray(100)
            assert stream.readinto(buffer) == 100
            assert bytes(buffer) == HAND_DATA[:100]
            assert stream.read() == HAND_DATA[100:]
        assert stream.closed
        with pytest.raises(ValueError):
            stream.read()
        with pytest.raises(ValueError):
            archive.open("OLD.TXT", "w")
        # A stream outlives its archive's close, as zipfile's do.
        stream = archive.open("OLD.TXT")
    assert stream.read() == b"old"
    stream.close()
    with pytest.raises(ValueError):
        archive.read("OLD.TXT")


def damaged(tmp_path, data):
    path = tmp_path / "BAD.ZRV"
    path.write_bytes(data)
    return path


GOOD = stored_member(b"A.TXT", b"a" * 50) + stored_member(b"B.TXT", b"b" * 50)


@pytest.mark.parametrize("what, data", [
    ("not an archive", b"just some text, no header anywhere" * 10),
    ("empty file", b""),
    ("bad header in the middle", GOOD[:len(GOOD) // 2 + 1] + bytes([GOOD[len(GOOD) // 2 + 1] ^ 0x40]) +
     GOOD[len(GOOD) // 2 + 2:]),
    ("cut inside a header", GOOD[:len(GOOD) // 2 + 5]),
    ("cut inside data", GOOD[:-10]),
])
def test_a_damaged_archive_is_bad_at_open(tmp_path, what, data):
    with pytest.raises(zrv.BadZrvFile):
        zrv.ZrvFile(damaged(tmp_path, data))
    assert zrv.is_zrvfile(damaged(tmp_path, data)) == (what not in ("not an archive", "empty file"))


def test_salvaging_reads_past_a_bad_header(tmp_path):
    middle = len(GOOD) // 2
    data = bytearray(GOOD + stored_member(b"C.TXT", b"c"))
    data[middle + 1] ^= 0x40
    with zrv.ZrvFile(damaged(tmp_path, bytes(data)), salvage=True) as archive:
        assert archive.namelist() == ["A.TXT", "C.TXT"]
        assert archive.damage == ("damaged header", middle)


def test_a_crc_mismatch_fails_the_read_that_reaches_the_end(tmp_path):
    # B is larger than the stream's buffer, which reads ahead.
    path = damaged(tmp_path, stored_member(b"A.TXT", b"a" * 50) + stored_member(b"B.TXT", b"b" * 50000, crc=1))
    with zrv.ZrvFile(path) as archive:
        assert archive.read("A.TXT") == b"a" * 50
        with archive.open("B.TXT") as stream:
            assert stream.read(10) == b"b" * 10
            with pytest.raises(zrv.BadZrvFile, match="CRC"):
                stream.read()
        assert archive.testzip() == "B.TXT"


def test_other_errors(tmp_path, hand_made):
    path, _, _ = hand_made
    assert issubclass(zrv.BadZrvFile, zrv.ZrvError)
    with pytest.raises(FileNotFoundError):
        zrv.ZrvFile(tmp_path / "NONE.ZRV")
    with pytest.raises(FileExistsError):
        zrv.ZrvFile(path, "x")
    with pytest.raises(ValueError):
        zrv.ZrvFile(path, "rb")
    with pytest.raises(TypeError):
        zrv.ZrvFile(io.BytesIO(path.read_bytes()))
    with zrv.ZrvFile(path) as archive:
        with pytest.raises(KeyError):
            archive.getinfo("DOCS\\Привет.TXT")
    with pytest.raises(ValueError):
        archive.read("OLD.TXT")


def test_a_binary_file_object_opens(hand_made):
    path, _, _ = hand_made
    with open(path, "rb") as file, zrv.ZrvFile(file) as archive:
        assert archive.read("OLD.TXT") == b"old"
        assert file.tell() == 0


def random_text(rng, length):
    words = [rng.choice(["alpha", "beta", "gamma", "delta", "omega"]) + str(rng.randrange(50)) for _ in range(500)]
    return (" ".join(rng.choice(words) for _ in range(length // 6 + 1))).encode()[:length]


@pytest.fixture(scope="module")
def made_by_zrv(tmp_path_factory, zrv_program):
    """An archive that zrv made of packed, stored and empty files, in directories, and the
    files themselves by their member names."""
    rng = random.Random(7)
    directory = tmp_path_factory.mktemp("made")
    files = {
        "TEXT.TXT": random_text(rng, 300000),
        "NOISE.BIN": rng.randbytes(20000),
        "EMPTY.TXT": b"",
        "SUB/DEEP/ONE.TXT": random_text(rng, 5000),
        "SUB/SHORT.TXT": b"x",
    }
    for name, data in files.items():
        (directory / name).parent.mkdir(parents=True, exist_ok=True)
        (directory / name).write_bytes(data)
    run_zrv(zrv_program, directory, "a", "-x", "-m", "ARC", *files)
    return directory / "ARC.ZRV", files


def test_read_gives_what_the_program_gives(made_by_zrv, zrv_program, tmp_path):
    path, files = made_by_zrv
    run_zrv(zrv_program, tmp_path, "e", "-x", "-m", str(path), "OUT/")
    with zrv.ZrvFile(path) as archive:
        assert sorted(archive.namelist()) == sorted(files)
        methods = {archive.getinfo(name).method for name in files}
        assert {"-zv0-", "-zv1-"} <= methods
        for name in files:
            printed = run_zrv(zrv_program, tmp_path, "p", "--raw", str(path), name.replace("/", "\\"),
                              stdout=subprocess.PIPE)
            extracted = (tmp_path / "OUT" / name).read_bytes()
            assert archive.read(name) == printed == extracted == files[name], name
        assert archive.testzip() is None


def test_threads_read_what_one_reads(made_by_zrv):
    path, files = made_by_zrv
    with zrv.ZrvFile(path, threads=4) as archive:
        names = archive.namelist() * 4
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            results = list(pool.map(archive.read, names))
        assert results == [files[name] for name in names]


def test_testzip_on_threads_names_the_first_bad_member(tmp_path):
    members = [stored_member(f"M{k}.TXT".encode(), bytes([k]) * 1000, crc=1 if k in (5, 9) else None)
               for k in range(12)]
    path = damaged(tmp_path, b"".join(members))
    for threads in (1, 4):
        with zrv.ZrvFile(path, threads=threads) as archive:
            assert archive.testzip() == "M5.TXT"


def run_module(*arguments):
    return subprocess.run([sys.executable, "-m", "zrv", *arguments], capture_output=True, text=True, check=False)


def test_the_command_line(made_by_zrv, tmp_path):
    path, files = made_by_zrv
    listing = run_module("-l", str(path))
    assert listing.returncode == 0
    assert listing.stdout.splitlines()[0].split() == ["File", "Name", "Modified", "Size"]
    assert {line.split()[0] for line in listing.stdout.splitlines()[1:]} == set(files)
    tested = run_module("-t", str(path))
    assert (tested.returncode, tested.stdout) == (0, "Done testing\n")
    bad = damaged(tmp_path, stored_member(b"A.TXT", b"a", crc=7))
    tested = run_module("-t", str(bad))
    assert (tested.returncode, tested.stdout) == (1, "The following enclosed file is corrupted: 'A.TXT'\n")
    assert run_module("-t", str(tmp_path / "NONE.ZRV")).returncode == 1
    assert run_module().returncode == 2
