"""Runs DOS programs in DOSBox, headless, one fresh folder per run, and builds the archives
and self-extracting files the DOS cases need.

A run is a list of steps. A step is either a batch line given as it stands ("VER SET 2 0",
"HOOK") or a Step: a program with its arguments, the keys fed to it and the names under which
its standard output and exit code come back. Each run is bounded by a timeout and a file-size
limit, since a program that goes wrong can spin or write without end."""
import os
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
from dataclasses import dataclass

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import archive_bytes  # noqa: E402
import zrvtest  # noqa: E402
from archive_bytes import crc16  # noqa: E402

TIMEOUT = 30
HOOK_PATH = None  # the assembled hook.asm, copied into every run as HOOK.COM
FILE_LIMIT = 16 * 1024 * 1024
CONF = b"[sdl]\noutput=surface\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
# A COM program that only exits with code 99: run before each step, so that a step whose
# program fails to load leaves 99 behind instead of an older exit code.
SET99 = bytes([0xB8, 0x63, 0x4C, 0xCD, 0x21])


@dataclass
class Step:
    command: str
    keys: bytes = b""


@dataclass
class Result:
    out: bytes
    rc: int


def _batch(steps):
    lines = ["@ECHO OFF"]
    n = 0
    for step in steps:
        if isinstance(step, str):
            lines.append(step)
            continue
        n += 1
        lines += ["SET99", f"{step.command} < K{n}.TXT > O{n}.TXT"]
        for code in (99, 2, 1):
            lines.append(f"IF ERRORLEVEL {code} GOTO E{n}_{code}")
        lines += [f"ECHO 0>R{n}.TXT", f"GOTO N{n}"]
        for code in (99, 2, 1):
            lines += [f":E{n}_{code}", f"ECHO {code}>R{n}.TXT", f"GOTO N{n}"]
        lines.append(f":N{n}")
    lines.append("EXIT")
    return ("\r\n".join(lines) + "\r\n").encode(), n


def _limit():
    resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_LIMIT, FILE_LIMIT))


def run(directory, steps):
    """Runs the steps in DOSBox with directory as drive C; returns one Result per Step."""
    batch, count = _batch(steps)
    zrvtest.put(directory, "RUN.BAT", batch)
    zrvtest.put(directory, "SET99.COM", SET99)
    if HOOK_PATH:
        shutil.copy(HOOK_PATH, os.path.join(directory, "HOOK.COM"))
    n = 0
    for step in steps:
        if isinstance(step, Step):
            n += 1
            # Function 08h does not block at the end of redirected keys: a few spare N keys
            # end a question that a faulty program would otherwise ask for ever.
            zrvtest.put(directory, f"K{n}.TXT", step.keys + b"N" * 64)
    conf = tempfile.NamedTemporaryFile("wb", suffix=".conf", delete=False)
    try:
        conf.write(CONF)
        conf.close()
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=tempfile.gettempdir())
        subprocess.run(["timeout", "-k", "2", str(TIMEOUT), "dosbox", "-conf", conf.name,
                        "-c", f"mount c {directory}", "-c", "c:", "-c", "RUN.BAT"],
                       env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       preexec_fn=_limit, timeout=TIMEOUT + 10)
    finally:
        os.unlink(conf.name)
    results = []
    for i in range(1, count + 1):
        out = zrvtest.read(directory, f"O{i}.TXT")
        rc = zrvtest.read(directory, f"R{i}.TXT")
        results.append(Result(out if out is not None else b"<no output>",
                              int(rc.strip() or b"-1") if rc is not None else -1))
        for name in (f"O{i}.TXT", f"R{i}.TXT", f"K{i}.TXT"):
            _remove(directory, name)
    for name in ("RUN.BAT", "SET99.COM", "HOOK.COM"):
        _remove(directory, name)
    return results


def _remove(directory, name):
    path = os.path.join(directory, name)
    if os.path.exists(path):
        os.unlink(path)


# Archive bytes.

STAMP = (0x6456, 0x12EF)  # 12:34:44 on 1989-07-15: (time word, date word)


def header(name, method, packed, original, crc, stamp=STAMP, **options):
    return archive_bytes.header(name, method, packed, original, crc, stamp, **options)


def stored(name, data, crc=None, **options):
    return header(name, b"-zv0-", len(data), len(data), crc16(data) if crc is None else crc, **options) + data


def members(archive):
    """The members of an archive as raw bytes (header and data), in order."""
    out, at = [], 0
    while at < len(archive) and archive[at] != 0:
        size = archive[at]
        packed = struct.unpack_from("<I", archive, at + 7)[0]
        end = at + 2 + size + packed
        out.append(archive[at:end])
        at = end
    return out


def renamed(member, name, attributes=None):
    """The member under another stored name (and attribute byte), with a new checksum."""
    size, n = member[0], member[21]
    body = bytearray(member[2:22]) + name + member[22 + n:2 + size]
    body[19] = len(name)
    if attributes is not None:
        body[17] = attributes
    return bytes([len(body), sum(body) & 0xFF]) + bytes(body) + member[2 + size:]


def resized(member, original):
    """The member with another original size in its header, the checksum fixed: a damaged header
    that claims more than its packed bytes hold."""
    size = member[0]
    body = bytearray(member[2:2 + size])
    struct.pack_into("<I", body, 9, original)
    return bytes([size, sum(body) & 0xFF]) + bytes(body) + member[2 + size:]


def method_of(member):
    return member[2:7]


def frozen(zrv, files):
    """zrv a's members for files (name -> bytes), in the order given."""
    with zrvtest.scratch("zrv-dos-freeze-") as work:
        for name, data in files.items():
            zrvtest.put(work, name, data)
        made = zrvtest.run(zrv, ["a", "-m", "-c", "A"] + list(files), work)
        if made.returncode != 0:
            raise RuntimeError(f"zrv a failed: {made.stderr!r}")
        by_name = {m[22:22 + m[21]]: m for m in members(zrvtest.read(work, "A.ZRV"))}
        return [by_name[name.encode()] for name in files]


def build_sfx(zrv, directory, archive, args, keys=b""):
    """Writes ARC.ZRV into directory and runs zrv s with the switches given there; returns the
    completed process."""
    zrvtest.put(directory, "ARC.ZRV", archive + b"\0")
    result = zrvtest.run(zrv, ["s"] + args + ["ARC"], directory, stdin=keys)
    os.unlink(os.path.join(directory, "ARC.ZRV"))
    return result


def text(size, seed):
    """Compressible bytes: words from a small list, in an order fixed by the seed."""
    words = [b"the ", b"quick ", b"brown ", b"fox ", b"jumps ", b"over ", b"lazy ", b"dogs\r\n", b"and ", b"cats "]
    out, x = bytearray(), seed
    while len(out) < size:
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out += words[(x >> 16) % len(words)]
    return bytes(out[:size])


def letters(size, seed):
    """Bytes from 64 letters in no order: they freeze, but into nearly one symbol per byte, so
    that a member of 60000 codes more symbols than the tree's weight limit lets through without
    a rebuild."""
    return bytes(0x30 + (b & 63) for b in noise(size, seed))


def noise(size, seed):
    """Bytes that do not compress."""
    out, x = bytearray(), seed
    while len(out) < size:
        x = (x * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
        out.append(x >> 56)
    return bytes(out)
