#!/usr/bin/env python3
"""Large archives, where a command's cost is the bytes it copies, and many tiny members, where
it is the work per member: on an archive of some 300 MB of members that hardly freeze,

  - `zrv f` with nothing to freshen beside `cp` of the archive;
  - `zrv d` of one member beside `cp && sync`;
  - `zrv u` of one changed file beside `zip -f` and `zip -u` of a zip of the same files, and `cp`;

and `zrv t` of 20,000 tiny members with the progress bar and without it (switch n), its error
stream sent to /dev/null, beside `gzip -t` of a tar.gz of the same files. Every run is on one
CPU (taskset) and one thread (ZRV_THREADS=1); each figure is the best wall time of a few runs,
each after its preparation (the archive put back, the file changed again). Run by hand:

    bench/large_archive.py ZRV [--corpus DIR] [--repeats R] [--cpu N] [--work DIR]

ZRV is the built program (a Release build without the consistency checks gives the figures that
matter). The members are 340 files of 1 MB: three quarters random bytes, one quarter of the
corpus the other benches use.
"""

import os
import random
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import timing  # noqa: E402

MEMBERS = 340
MEMBER_SIZE = 1 << 20
TINY_MEMBERS = 20000
CHANGED = "M150.DAT"
ONE_THREAD = {"ZRV_THREADS": "1"}


def corpus_bytes(corpus):
    pieces = []
    for directory, _, files in sorted(os.walk(corpus)):
        for name in sorted(files):
            with open(os.path.join(directory, name), "rb") as f:
                pieces.append(f.read())
    return b"".join(pieces)


def make_members(directory, corpus):
    text = corpus_bytes(corpus)
    noise = random.Random(1)
    quarter = MEMBER_SIZE // 4
    os.makedirs(directory)
    for i in range(MEMBERS):
        start = i * 7919 % max(len(text) - quarter, 1)
        with open(os.path.join(directory, f"M{i:03d}.DAT"), "wb") as f:
            f.write(noise.randbytes(MEMBER_SIZE - quarter) + text[start:start + quarter])


def make_tiny(directory):
    for i in range(TINY_MEMBERS):
        folder = os.path.join(directory, f"D{i // 100:03d}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"F{i % 100:03d}.TXT"), "w") as f:
            f.write(f"tiny member {i} " * 3)


def restored(pristine, copy, then=None):
    def prepare():
        shutil.copyfile(pristine, copy)
        if then:
            then()
    return prepare


def changes(path):
    """Gives the file new bytes and a newer time at each call."""
    turn = [0]

    def change():
        turn[0] += 1
        with open(path, "r+b") as f:
            f.write(b"changed %d " % turn[0])
        stamp = os.path.getmtime(path) + 10
        os.utime(path, (stamp, stamp))
    return change


def nothing():
    pass


def measure(zrv, work, repeats, cpu):
    members = os.path.join(work, "M")
    archive, copy = os.path.join(work, "BIG.ZRV"), os.path.join(work, "RUN.ZRV")
    zip_file, zip_copy = os.path.join(work, "BIG.ZIP"), os.path.join(work, "RUN.ZIP")
    timing.run([zrv, "a", "-n", archive, "*.*"], members, None)
    timing.run(["zip", "-q", "-6", zip_file] + sorted(os.listdir(members)), members, None)
    best = lambda prepare, command, cwd=members, allowed=(0,): timing.best(  # noqa: E731
        repeats, prepare, command, cwd, cpu, allowed, ONE_THREAD)
    change = changes(os.path.join(members, CHANGED))
    rows = {
        "cp of the archive": best(nothing, ["cp", archive, copy]),
        "zrv f, nothing to do": best(restored(archive, copy), [zrv, "f", "-n", copy]),
        "cp && sync": best(nothing, ["sh", "-c", f"cp {archive} {copy} && sync"]),
        "zrv d of one member": best(restored(archive, copy), [zrv, "d", "-n", copy, "M100.DAT"]),
        "zrv u of one changed file": best(restored(archive, copy, change), [zrv, "u", "-n", copy, CHANGED]),
        "zip -f of one changed file": best(restored(zip_file, zip_copy, change), ["zip", "-q", "-f", zip_copy]),
        "zip -u of one changed file": best(restored(zip_file, zip_copy, change),
                                           ["zip", "-q", "-u", zip_copy, CHANGED]),
    }
    size = os.path.getsize(archive)

    tiny, tiny_archive, tiny_gz = os.path.join(work, "T"), os.path.join(work, "TINY.ZRV"), os.path.join(work, "T.TGZ")
    make_tiny(tiny)
    timing.run([zrv, "a", "-r", "-n", tiny_archive, "*.*"], tiny, None)
    timing.run(["sh", "-c", f"tar cf - . | gzip -6 > {tiny_gz}"], tiny, None)
    tiny_rows = {
        "gzip -t of a tar.gz": best(nothing, ["gzip", "-t", tiny_gz], work),
        "zrv t, with the bar": best(nothing, ["sh", "-c", f"exec {zrv} t {tiny_archive} 2>/dev/null"], work),
        "zrv t -n, no bar": best(nothing, ["sh", "-c", f"exec {zrv} t -n {tiny_archive} 2>/dev/null"], work),
    }
    return size, rows, tiny_rows


def report(size, rows, tiny_rows):
    print(f"\nan archive of {size / 1e6:.1f} MB, {MEMBERS} members (one CPU, one thread):")
    for title, seconds in rows.items():
        print(f"  {title:28} {seconds:8.3f} s")
    u = rows["zrv u of one changed file"]
    print(f"  ratios: f / cp {rows['zrv f, nothing to do'] / rows['cp of the archive']:.2f}   "
          f"d / (cp && sync) {rows['zrv d of one member'] / rows['cp && sync']:.2f}   "
          f"u / zip -f {u / rows['zip -f of one changed file']:.2f}   "
          f"u / zip -u {u / rows['zip -u of one changed file']:.2f}   u / cp {u / rows['cp of the archive']:.2f}")
    print(f"\n{TINY_MEMBERS} tiny members, the error stream to /dev/null (one CPU):")
    gzip_t = tiny_rows["gzip -t of a tar.gz"]
    for title, seconds in tiny_rows.items():
        print(f"  {title:28} {seconds:8.3f} s {seconds / gzip_t:6.2f} x gzip -t")
    bar = tiny_rows["zrv t, with the bar"] / tiny_rows["zrv t -n, no bar"]
    print(f"  the bar costs {bar:.2f} x the run without it")


def main():
    parser = timing.arguments(__doc__.split("\n\n")[0])
    default_corpus = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "corpus")
    parser.add_argument("--corpus", default=os.path.normpath(default_corpus))
    parser.add_argument("--work", help="where the data is made (default: a new temporary directory)")
    args = parser.parse_args()
    zrv = os.path.abspath(args.zrv)
    for tool in ("tar", "gzip", "zip", "taskset"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing (apt-get install zip)")
    work = tempfile.mkdtemp(prefix="zrv-large-", dir=args.work)
    try:
        make_members(os.path.join(work, "M"), args.corpus)
        report(*measure(zrv, work, args.repeats, timing.cpu_of(args)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
