#!/usr/bin/env python3
"""e -m and e -x -m at four threads, where the helpers melt the members into files of their
own that the main thread puts in place, do what one thread does over a target that holds some
of the outputs already: older files replaced, newer ones skipped, read-only ones refused, a
damaged member kept beside the file it must not replace, a directory where a file should go,
folders that exist and folders still to be made. Compared at 1 and 4 threads: the exit code,
the screen, every file's bytes, and every file's mode and time (the helpers' files get them
as the main thread's own would).

Usage: existing_outputs.py ZRV"""
import os
import random
import stat
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import zrvtest  # noqa: E402

STAMP = 700000000  # 1992, the members' time
OLDER = 600000000  # 1989
NEWER = 900000000  # 1998
FOLDERS = ("", "A\\", "A\\B\\", "C\\")  # A\ exists before e, A\B\ and C\ are made by it


def contents():
    rng = random.Random(11)
    files = {}
    for i in range(160):
        size = rng.choice((0, 40, 300, 5000, 40000))
        words = [b"melt", b"ahead", b"file", b"\r\n"]
        files[f"{FOLDERS[i % len(FOLDERS)]}F{i:03d}.TXT"] = b" ".join(rng.choice(words) for _ in range(size // 5))
    files["A\\BIG.TXT"] = b"".join(b"line %d of a large member\n" % i for i in range(120000))
    return files


def archive_of(zrv, directory):
    """The archive of contents(), with the packed bytes of every ninth member changed."""
    for name, data in contents().items():
        zrvtest.put(directory, name, data, STAMP)
    result = zrvtest.run(zrv, ["a", "-r", "-n", "MADE", "*.*"], directory, timeout=120)
    if result.returncode != 0:
        raise SystemExit(f"could not make the archive: {result.stderr!r}")
    with open(os.path.join(directory, "MADE.ZRV"), "rb") as f:
        archive = bytearray(f.read())
    at, number = 0, 0
    while at < len(archive) and archive[at] != 0:
        size, packed = archive[at], int.from_bytes(archive[at + 7:at + 11], "little")
        if number % 9 == 4 and packed > 8:
            archive[at + size + 2 + packed // 2] ^= 0x5A
        at += size + 2 + packed
        number += 1
    return bytes(archive)


def prepare(archive, flat):
    """The folder of one run: the archive, and OUT\\ holding what stands there before e."""
    def fill(directory):
        zrvtest.put(directory, "ARC.ZRV", archive)
        out = os.path.join(directory, "OUT")
        os.makedirs(os.path.join(out, "A"))
        for i, name in enumerate(sorted(contents())):
            target = name.rsplit("\\", 1)[-1] if flat else name
            if not flat and not target.startswith(("A\\F", "F")):
                continue  # only the folders that exist before e get files beforehand
            kind = i % 6
            if kind in (0, 1):
                zrvtest.put(out, target, b"older " + name.encode(), OLDER)
            elif kind == 2:
                zrvtest.put(out, target, b"newer " + name.encode(), NEWER)
            elif kind == 3:
                zrvtest.put(out, target, b"read-only " + name.encode(), OLDER)
                os.chmod(os.path.join(out, *target.split("\\")), 0o444)
            elif kind == 4 and i % 12 == 4:
                os.makedirs(os.path.join(out, *target.split("\\")))
    return fill


def modes_and_times(directory):
    """Every entry below directory: its mode and time of last change."""
    found = {}
    for root, folders, names in os.walk(directory):
        for name in folders + names:
            info = os.lstat(os.path.join(root, name))
            found[os.path.relpath(os.path.join(root, name), directory)] = (stat.filemode(info.st_mode),
                                                                         info.st_mtime_ns if name in names else 0)
    return found


def run_on(zrv, args, fill, threads, top):
    directory = os.path.join(top, threads)
    os.makedirs(directory)
    fill(directory)
    result = zrvtest.run(zrv, args, directory, env={"ZRV_THREADS": threads}, timeout=120)
    outcome = (result.returncode, result.stdout, result.stderr, zrvtest.snapshot(directory),
               modes_and_times(os.path.join(directory, "OUT")))
    for root, folders, names in os.walk(directory):  # the read-only files go with the scratch folder
        for name in folders + names:
            os.chmod(os.path.join(root, name), 0o755)
    return outcome


def main():
    zrv = os.path.abspath(sys.argv[1])
    failures = []
    with zrvtest.scratch("zrv-existing-") as top:
        made = os.path.join(top, "made")
        os.mkdir(made)
        archive = archive_of(zrv, made)
        for title, args, flat in (("e -m", ["e", "-m", "ARC.ZRV", "OUT\\"], True),
                                  ("e -x -m", ["e", "-x", "-m", "ARC.ZRV", "OUT\\"], False),
                                  ("e -x -m -c", ["e", "-x", "-m", "-c", "ARC.ZRV", "OUT\\"], False)):
            one = run_on(zrv, args, prepare(archive, flat), "1", os.path.join(top, title))
            four = run_on(zrv, args, prepare(archive, flat), "4", os.path.join(top, title))
            failures += [f"{title}: {what} differs" for what, mine, theirs in
                         zip(zrvtest.OUTCOME + ("modes and times",), one, four) if mine != theirs]
            # The run meets every case it is made for.
            if one[0] != 1 or b".BAD" not in one[1]:
                failures.append(f"{title}: exit code {one[0]}, or no damaged member kept beside its file")
    zrvtest.finish(failures)


if __name__ == "__main__":
    main()
