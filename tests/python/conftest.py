"""What the tests of the Python module share: the built zrv program, which makes their
archives ($ZRV_PROGRAM, else the test build's), and the archives made by hand."""
import os
import subprocess
import sys

import pytest

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(TOP, "tests"))
import archive_bytes  # noqa: E402
from archive_bytes import crc16  # noqa: E402,F401  (the tests take it from here)


@pytest.fixture(scope="session")
def zrv_program():
    program = os.environ.get("ZRV_PROGRAM", os.path.join(TOP, "build-test", "driver", "zrv"))
    assert os.access(program, os.X_OK), f"no zrv program at {program}: build it first or set ZRV_PROGRAM"
    return program


def run_zrv(program, directory, *arguments, stdout=subprocess.DEVNULL):
    """Runs zrv in directory under the C locale, without the user's default switches."""
    environment = {k: v for k, v in os.environ.items() if k not in ("ZORVA", "TMP")}
    environment["LC_ALL"] = "C"
    done = subprocess.run([program, *arguments], cwd=directory, env=environment, stdout=stdout,
                          stderr=subprocess.DEVNULL, check=False)
    assert done.returncode in (0, 1), (arguments, done.returncode)
    return done.stdout


def stored_member(raw_name, data, *, date=0x12EF, time=0x6474, attributes=0x20, with_crc=True, crc=None):
    """A "-zv0-" member as an archive holds it: the header's bytes by hand, then the data."""
    return archive_bytes.header(raw_name, b"-zv0-", len(data), len(data), crc16(data) if crc is None else crc,
                                stamp=(time, date), attributes=attributes, with_crc=with_crc) + data
