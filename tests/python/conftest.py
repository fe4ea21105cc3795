"""What the tests of the Python module share: the built zrv program, which makes their
archives ($ZRV_PROGRAM, else the test build's), and the archives made by hand."""
import os
import struct
import subprocess

import pytest

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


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


def crc16(data):
    """CRC-16/ARC, as the headers hold it."""
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def stored_member(raw_name, data, *, date=0x12EF, time=0x6474, attributes=0x20, with_crc=True, crc=None):
    """A "-zv0-" member as an archive holds it: the header's bytes by hand, then the data."""
    body = b"-zv0-" + struct.pack("<IIHHHB", len(data), len(data), time, date, attributes, len(raw_name)) + raw_name
    if with_crc:
        body += struct.pack("<H", crc16(data) if crc is None else crc)
    return bytes([len(body), sum(body) & 0xFF]) + body + data
