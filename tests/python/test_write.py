"""Writing from Python: the bytes against what zrv a -x writes for the same files (one table),
the commit at close and the discard when the with-block raises, remove(), and python -m zrv -c."""
import os
import random
import subprocess
import sys

import pytest

import zrv
from conftest import run_zrv

STAMP = 700_000_000  # 1992


def text(length, seed):
    rng = random.Random(seed)
    words = [b"zorva", b"archive", b"member", b"\r\n", b"window", b"freeze"]
    return b" ".join(rng.choice(words) for _ in range(length // 5))[:length]


def put(directory, files):
    for name, data in files.items():
        path = directory / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        os.utime(path, (STAMP, STAMP))


SHORT = {"S1.TXT": b"abc", "S2.TXT": text(100, 1)}


# name, the files, those of them in an archive that zrv a made first, how Python writes them
@pytest.mark.parametrize("files, old, how", [
    ({"A.TXT": text(30000, 2), "DIR/B.TXT": text(5000, 3), "E.TXT": b""}, [], "write"),
    ({"LONG.TXT": text(9000, 4), **SHORT, "N.BIN": os.urandom(2000)}, [], "writestr"),
    ({"OLD.TXT": text(2000, 5), "NEW.TXT": text(3000, 6), "K.TXT": text(400, 7)}, ["OLD.TXT", "K.TXT"], "write"),
], ids=["files in directories", "bytes, short after long", "over an old archive"])
def test_the_bytes_are_zrv_a_s(tmp_path, zrv_program, files, old, how):
    put(tmp_path, files)
    if old:
        run_zrv(zrv_program, tmp_path, "a", "-n", "PROG", *old)
        run_zrv(zrv_program, tmp_path, "a", "-n", "LIB", *old)
    run_zrv(zrv_program, tmp_path, "a", "-x", "-n", "PROG", *files)
    with zrv.ZrvFile(tmp_path / "LIB.ZRV", "a") as archive:
        for name, data in reversed(list(files.items())):
            if how == "write":
                archive.write(tmp_path / name, name)
            else:
                archive.writestr(name.lower(), data, date_time=zrv.ZrvFile(tmp_path / "PROG.ZRV").getinfo(name).date_time)
    assert (tmp_path / "LIB.ZRV").read_bytes() == (tmp_path / "PROG.ZRV").read_bytes()


def test_committed_at_close_discarded_when_the_block_raises(tmp_path):
    path = tmp_path / "ARC.ZRV"
    with zrv.ZrvFile(path, "x") as archive:
        archive.writestr("A.TXT", b"a")
        archive.writestr("B.TXT", "b")
        assert not path.exists()  # staged until the close
    with zrv.ZrvFile(path) as archive:
        assert [(info.filename, archive.read(info)) for info in archive.infolist()] == [("A.TXT", b"a"),
                                                                                          ("B.TXT", b"b")]
    before = path.read_bytes()
    with pytest.raises(RuntimeError), zrv.ZrvFile(path, "a") as archive:
        archive.writestr("C.TXT", b"c")
        archive.remove("A.TXT")
        raise RuntimeError("the block fails")
    assert path.read_bytes() == before
    with pytest.raises(FileExistsError):
        zrv.ZrvFile(path, "x")
    with zrv.ZrvFile(path, "a") as archive:
        archive.remove("A.TXT")
        with pytest.raises(KeyError):
            archive.remove("NONE.TXT")
        with pytest.raises(ValueError):
            archive.read("B.TXT")
    with zrv.ZrvFile(path) as archive:
        assert archive.namelist() == ["B.TXT"]
    with zrv.ZrvFile(path, "w") as archive:
        archive.writestr("D.TXT", b"d")
    with zrv.ZrvFile(path) as archive:
        assert archive.namelist() == ["D.TXT"]
        with pytest.raises(ValueError):
            archive.writestr("E.TXT", b"e")


def test_a_failed_commit_leaves_the_archive(tmp_path):
    path = tmp_path / "ARC.ZRV"
    with zrv.ZrvFile(path, "w") as archive:
        archive.writestr("A.TXT", b"a" * 100)
    before = path.read_bytes()
    (tmp_path / "GONE.TXT").write_bytes(b"gone")
    archive = zrv.ZrvFile(path, "a")
    archive.writestr("B.TXT", b"b")
    archive.write(tmp_path / "GONE.TXT", "GONE.TXT")
    (tmp_path / "GONE.TXT").unlink()
    with pytest.raises(OSError) as raised:
        archive.close()
    assert raised.value.filename == str(tmp_path / "GONE.TXT")
    assert path.read_bytes() == before
    assert sorted(os.listdir(tmp_path)) == ["ARC.ZRV"]


def test_command_line_creates(tmp_path, zrv_program):
    put(tmp_path, {"SRC/A.TXT": text(3000, 8), "SRC/SUB/B.TXT": text(200, 9), "C.TXT": b"c"})
    done = subprocess.run([sys.executable, "-m", "zrv", "-c", "LIB.ZRV", "SRC", "C.TXT"], cwd=tmp_path, check=False)
    assert done.returncode == 0
    run_zrv(zrv_program, tmp_path, "a", "-x", "-n", "PROG", "SRC/A.TXT", "SRC/SUB/B.TXT", "C.TXT")
    assert (tmp_path / "LIB.ZRV").read_bytes() == (tmp_path / "PROG.ZRV").read_bytes()
