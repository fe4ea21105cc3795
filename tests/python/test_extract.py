"""Extraction from Python: hostile names that reach nothing outside the target, the overwrite
policies against files older and newer than the member, extract() of one member, and
python -m zrv -e."""
import os
import subprocess
import sys

import pytest

import zrv
from conftest import stored_member

OLDER, NEWER = 500_000_000, 900_000_000  # 1985 and 1998, around the members' 1989-07-15


def write_archive(path, *members):
    path.write_bytes(b"".join(stored_member(name, data, **options) for name, data, options in members) + b"\0")
    return path


def files_below(root):
    found = {}
    for directory, _, names in os.walk(root):
        for name in names:
            full = os.path.join(directory, name)
            if not os.path.islink(full):
                with open(full, "rb") as file:
                    found[os.path.relpath(full, root)] = file.read()
    return found


def test_hostile_names_reach_nothing_outside_the_target(tmp_path):
    outside, target = tmp_path / "outside", tmp_path / "target"
    outside.mkdir()
    target.mkdir()
    (target / "LINK").symlink_to(outside)
    archive = write_archive(tmp_path / "ARC.ZRV", (b"..\\UP.TXT", b"up", {}), (b"LINK\\IN.TXT", b"in", {}),
                            (b"A\\..\\..\\UP.TXT", b"up2", {}), (b"OK\\GOOD.TXT", b"good", {}))
    with zrv.ZrvFile(archive) as source:
        results = source.extractall(target)
    assert [(done.filename, done.outcome) for done in results] == [
        ("../UP.TXT", "skipped_unsafe_name"), ("LINK/IN.TXT", "skipped_unsafe_name"),
        ("A/../../UP.TXT", "skipped_unsafe_name"), ("OK/GOOD.TXT", "extracted")]
    assert results[-1].path == str(target / "OK" / "GOOD.TXT")
    assert files_below(tmp_path) == {"ARC.ZRV": archive.read_bytes(), os.path.join("target", "OK", "GOOD.TXT"): b"good"}


@pytest.mark.parametrize("overwrite, existing_stamp, replaced", [
    ("never", OLDER, False),
    ("never", NEWER, False),
    ("if_older", OLDER, True),
    ("if_older", NEWER, False),
    ("always", OLDER, True),
    ("always", NEWER, True),
])
def test_overwrite_policies(tmp_path, overwrite, existing_stamp, replaced):
    archive = write_archive(tmp_path / "ARC.ZRV", (b"F.TXT", b"from the archive", {}), (b"NEW.TXT", b"new", {}))
    out = tmp_path / "out"
    out.mkdir()
    (out / "F.TXT").write_bytes(b"on the disk")
    os.utime(out / "F.TXT", (existing_stamp, existing_stamp))
    with zrv.ZrvFile(archive) as source:
        results = source.extractall(out, overwrite=overwrite)
    assert [done.outcome for done in results] == ["extracted" if replaced else "skipped_existing", "extracted"]
    assert (out / "F.TXT").read_bytes() == (b"from the archive" if replaced else b"on the disk")
    assert (out / "NEW.TXT").read_bytes() == b"new"


def test_extract_of_one_member_and_its_refusals(tmp_path):
    archive = write_archive(tmp_path / "ARC.ZRV", (b"D\\ONE.TXT", b"one", {}), (b"TWO.TXT", b"two", {}),
                            (b"BAD.TXT", b"bad", {"crc": 1}))
    with zrv.ZrvFile(archive) as source:
        assert source.extract("D/ONE.TXT", tmp_path / "x") == str(tmp_path / "x" / "D" / "ONE.TXT")
        assert files_below(tmp_path / "x") == {os.path.join("D", "ONE.TXT"): b"one"}
        with pytest.raises(FileExistsError):
            source.extract(source.getinfo("D/ONE.TXT"), tmp_path / "x")
        with pytest.raises(zrv.BadZrvFile):
            source.extract("BAD.TXT", tmp_path / "x")
        with pytest.raises(KeyError):
            source.extract("ONE.TXT", tmp_path / "x")
        with pytest.raises(ValueError):
            source.extractall(tmp_path / "x", overwrite="sometimes")
    with open(archive, "rb") as file, zrv.ZrvFile(file) as source, pytest.raises(ValueError):
        source.extractall(tmp_path / "y")


def test_command_line_extracts(tmp_path):
    archive = write_archive(tmp_path / "ARC.ZRV", (b"D\\ONE.TXT", b"one", {}), (b"..\\BAD.TXT", b"bad", {}))
    done = subprocess.run([sys.executable, "-m", "zrv", "-e", str(archive), str(tmp_path / "out")],
                          capture_output=True, check=False)
    assert done.returncode == 1
    assert done.stderr == b"../BAD.TXT: skipped_unsafe_name\n"
    assert files_below(tmp_path / "out") == {os.path.join("D", "ONE.TXT"): b"one"}
