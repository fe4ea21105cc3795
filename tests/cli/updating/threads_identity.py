#!/usr/bin/env python3
"""Freezing on several threads changes nothing: a, u, m and f run with ZRV_THREADS=4 leave the
archive, the files and the screen (standard output and the progress bars on the error stream,
byte for byte) and the exit code that ZRV_THREADS=1 leaves, each scenario started from the same
files in two folders.

The sets of files: many small files of 1 to 300 bytes, where the bytes one member carries to
the next decide how the short ones are coded (among them members that end up stored, empty
files, and files that the update keeps); larger files among small ones, past the size that a
helper freezes into a scratch file instead of memory; and a tree frozen with switch r.

Usage: threads_identity.py ZRV"""
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import zrvtest  # noqa: E402

OLD_STAMP = 600000000  # 1989
NEW_STAMP = 900000000  # 1998


def shaped(rng, size):
    """Bytes of a few letters with runs, so that matches reach across the window's edge; now
    and then random bytes, which do not shrink."""
    if rng.random() < 0.1:
        return bytes(rng.getrandbits(8) for _ in range(size))
    letters = rng.choice([b"ab", b"abc", b" a", b"xyz\n"])
    return bytes(rng.choice(letters) for _ in range(size))


def small_files(seed, count):
    rng = random.Random(seed)
    files = {}
    for i in range(count):
        size = rng.choice([0, 1, 2, 59, 60, 61, 118, 119, 120]) if i % 5 == 0 else rng.randint(1, 300)
        files[f"S{i:04d}.DAT"] = shaped(rng, size)
    return files


def mixed_files(seed):
    rng = random.Random(seed)
    files = small_files(seed, 40)
    text = b"".join(b"line %d of a text that freezes well enough\n" % i for i in range(80000))
    files["BIG.TXT"] = text                                  # past the memory bound: a scratch file
    files["MID.BIN"] = bytes(rng.getrandbits(8) for _ in range(300000))  # stored
    files["ZEROS.DAT"] = bytes(200000)
    files["A1.TXT"] = text[:50000]
    return files


def tree_files(seed):
    files = {}
    for d in range(3):
        for name, data in small_files(seed + d, 30).items():
            files[f"D{d}\\{name}"] = data
    files["TOP.TXT"] = b"top " * 500
    return files


def place(directory, files, stamp):
    for name, data in files.items():
        zrvtest.put(directory, name, data, stamp)


def archive_of(zrv, directory, files):
    """ARC.ZRV made of the old versions of files, which are then removed."""
    place(directory, {name: b"old " + data for name, data in files.items()}, OLD_STAMP)
    result = zrvtest.run(zrv, ["a", "-n", "ARC", "*.*"], directory, env={"ZRV_THREADS": "1"})
    if result.returncode != 0:
        raise SystemExit(f"could not make the old archive: {result.stderr!r}")
    for name in files:
        os.remove(os.path.join(directory, name))


def newer_half(files):
    """Every other file comes back newer; the others as old as their members."""
    names = sorted(files)
    return ({n: files[n] for n in names[::2]}, {n: b"old " + files[n] for n in names[1::2]})


def prepare_update(zrv, directory, files):
    archive_of(zrv, directory, files)
    newer, same = newer_half(files)
    place(directory, newer, NEW_STAMP)
    place(directory, same, OLD_STAMP)
    place(directory, {"NEW0.DAT": b"n" * 70, "NEW1.DAT": b"added later"}, NEW_STAMP)


def scenarios():
    small = small_files(1, 400)
    mixed = mixed_files(2)
    tree = tree_files(3)
    return [
        ("a of small files, new archive", lambda z, d: place(d, small, NEW_STAMP), ["a", "ARC", "*.*"]),
        ("a of small files without bars", lambda z, d: place(d, small, NEW_STAMP), ["a", "-n", "ARC", "*.*"]),
        ("a of mixed files, new archive", lambda z, d: place(d, mixed, NEW_STAMP), ["a", "ARC", "*.*"]),
        ("a over an old archive", lambda z, d: prepare_update(z, d, small), ["a", "ARC", "*.*"]),
        ("u of small files", lambda z, d: prepare_update(z, d, small), ["u", "ARC", "*.*"]),
        ("u of mixed files", lambda z, d: prepare_update(z, d, mixed), ["u", "ARC", "*.*"]),
        ("m of small files", lambda z, d: prepare_update(z, d, small), ["m", "ARC", "*.DAT"]),
        ("f of small files", lambda z, d: prepare_update(z, d, small), ["f", "ARC"]),
        ("f of mixed files with c", lambda z, d: prepare_update(z, d, mixed), ["f", "-c", "ARC"]),
        ("a -r of a tree", lambda z, d: place(d, tree, NEW_STAMP), ["a", "-r", "ARC", "*.*"]),
        ("a with a work directory", lambda z, d: (place(d, mixed, NEW_STAMP), os.mkdir(os.path.join(d, "WORK"))),
         ["a", "-wWORK", "ARC", "*.*"]),
    ]


def compare(zrv, title, prepare, args):
    results = zrvtest.on_threads(zrv, args, lambda directory: prepare(zrv, directory))
    one, four = results["1"], results["4"]
    problems = [f"{title}: {what} differs" for what in zrvtest.differing(one, four)]
    if one[0] != 0:
        problems.append(f"{title}: exit code {one[0]}: {one[2][-200:]!r}")
    return problems


def main():
    zrv = os.path.abspath(sys.argv[1])
    failures = []
    for title, prepare, args in scenarios():
        failures += compare(zrv, title, prepare, args)
    zrvtest.finish(failures)


if __name__ == "__main__":
    main()
