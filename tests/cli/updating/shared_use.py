#!/usr/bin/env python3
"""Updates where other processes and users meet them:

  - started with standard input, output or error closed, every updating command makes its
    update (or leaves the archive as it was) and writes no message into the archive, and e
    reads no answer from the archive;
  - root's update keeps another user's archive theirs, with its mode;
  - a symbolic link put at the temporary archive's name while the update writes is neither
    followed (its target keeps its mode and bytes) nor renamed over the archive;
  - two updates of two archives in one directory run at once; two of one archive run one
    after the other, and both changes are in the archive;
  - an update that meets the file size limit (ulimit -f) fails as a write, and its clean-up
    leaves the archive as it was and nothing behind."""
import os
import random
import resource
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import zrvtest  # noqa: E402

OLD_STAMP = 600000000   # 1989
NEW_STAMP = 900000000   # 1998
# Frozen long enough (about a second) for another process to act meanwhile.
BIG = b"".join(b"%08d some words that freeze, %d\n" % (i, i * i % 977) for i in range(700000))


def members(zrv, directory, archive="ARC"):
    """The member names that l lists, in order, or None when t does not pass."""
    if zrvtest.run(zrv, ["t", "-n", archive], directory).returncode != 0:
        return None
    listing = zrvtest.run(zrv, ["l", archive], directory).stdout.split(b"\n")
    rule = [i for i, line in enumerate(listing) if line.startswith(b"-----")]
    words = [line.split() for line in listing[rule[0] + 1:rule[1]]]
    return [(line[1] if line[0] == b"+" else line[0]).decode("cp866") for line in words]


def run_closed(zrv, args, cwd, closed, stdin=None):
    """zrv with args, its descriptor closed (0, 1 or 2) when it starts."""
    return subprocess.run([zrv, *args], cwd=cwd, env=zrvtest.clean_env(), input=stdin,
                          stdin=None if stdin is not None else subprocess.DEVNULL, capture_output=True,
                          preexec_fn=lambda: os.close(closed), timeout=60)


# command, its arguments after the command letter, the members afterwards (None: unchanged)
UPDATES = [
    ("a", ["-n", "ARC", "C.TXT"], ["A.TXT", "B.TXT", "C.TXT"]),
    ("u", ["-n", "ARC", "*.TXT"], ["A.TXT", "B.TXT", "C.TXT"]),
    ("u", ["-n", "ARC", "B.TXT"], None),  # nothing newer: nothing changes
    ("f", ["-n", "ARC"], ["A.TXT", "B.TXT"]),
    ("m", ["-n", "ARC", "C.TXT"], ["A.TXT", "B.TXT", "C.TXT"]),
    ("d", ["ARC", "A.TXT"], ["B.TXT"]),
]


def closed_streams(zrv):
    problems = []
    for closed in (0, 1, 2):
        for command, args, after in UPDATES:
            what = f"{command} {' '.join(args)} with descriptor {closed} closed"
            with zrvtest.scratch("zrv-shared-") as work:
                zrvtest.put(work, "A.TXT", b"old a\n", OLD_STAMP)
                zrvtest.put(work, "B.TXT", b"old b\n", OLD_STAMP)
                zrvtest.run(zrv, ["a", "-n", "ARC", "A.TXT", "B.TXT"], work)
                before = zrvtest.read(work, "ARC.ZRV")
                zrvtest.put(work, "A.TXT", b"new a\n", NEW_STAMP)
                zrvtest.put(work, "C.TXT", b"new c\n", NEW_STAMP)
                result = run_closed(zrv, [command, *args], work, closed)
                if result.returncode != 0:
                    problems.append(f"{what}: exit code {result.returncode} {result.stderr[-80:]!r}")
                if after is None:
                    if zrvtest.read(work, "ARC.ZRV") != before:
                        problems.append(f"{what}: the archive changed")
                elif members(zrv, work) != after:
                    problems.append(f"{what}: the archive holds {members(zrv, work)}")
    with zrvtest.scratch("zrv-shared-") as work:
        # The archive opened on descriptor 0 would answer the question with its own bytes,
        # there a stored member of random bytes with many a "Y" and no "N".
        noise = bytes(b for b in random.Random(1).randbytes(200000) if b not in b"Nn")
        zrvtest.put(work, "A.TXT", b"the member\n", NEW_STAMP)
        zrvtest.put(work, "B.BIN", noise, NEW_STAMP)
        zrvtest.run(zrv, ["a", "-n", "ARC", "A.TXT", "B.BIN"], work)
        zrvtest.put(work, "o/A.TXT", b"the file on disk\n", OLD_STAMP)
        result = run_closed(zrv, ["e", "-c", "ARC", "o/"], work, 0)
        if zrvtest.read(work, "o/A.TXT") != b"the file on disk\n":
            problems.append(f"e -c with standard input closed overwrote a file (exit code {result.returncode})")
    return problems


def owner_kept(zrv):
    """Root's update of an archive of another user's keeps it theirs, with its mode."""
    if os.geteuid() != 0:
        return []
    with zrvtest.scratch("zrv-shared-") as work:
        zrvtest.put(work, "A.TXT", b"a\n", OLD_STAMP)
        zrvtest.run(zrv, ["a", "-n", "ARC", "A.TXT"], work)
        archive = os.path.join(work, "ARC.ZRV")
        os.chown(archive, 65534, 65534)
        os.chmod(archive, 0o640)
        zrvtest.put(work, "B.TXT", b"b\n", NEW_STAMP)
        result = zrvtest.run(zrv, ["u", "-n", "ARC", "B.TXT"], work)
        info = os.stat(archive)
        if result.returncode != 0 or members(zrv, work) != ["A.TXT", "B.TXT"]:
            return [f"the update of another user's archive failed: {result.stderr[-80:]!r}"]
        if (info.st_uid, info.st_gid, info.st_mode & 0o7777) != (65534, 65534, 0o640):
            return [f"root's update gave the archive {info.st_uid}:{info.st_gid} {info.st_mode & 0o7777:o}"]
    return []


def planted_link(zrv):
    """The temporary archive is swapped for a link to a victim file while the update writes."""
    with zrvtest.scratch("zrv-shared-") as work:
        zrvtest.put(work, "A.TXT", b"a\n", OLD_STAMP)
        zrvtest.run(zrv, ["a", "-n", "ARC", "A.TXT"], work)
        before = zrvtest.read(work, "ARC.ZRV")
        zrvtest.put(work, "BIG.TXT", BIG, NEW_STAMP)
        victim = os.path.join(work, "victim")
        zrvtest.put(work, "victim", b"secret\n")
        os.chmod(victim, 0o600)
        temp = os.path.join(work, "ARC.ZRV.)2(")
        update = subprocess.Popen([zrv, "u", "-n", "ARC", "BIG.TXT"], cwd=work, env=zrvtest.clean_env(),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 30
        while not os.path.exists(temp) and update.poll() is None and time.monotonic() < deadline:
            time.sleep(0.001)
        swapped = update.poll() is None
        if swapped:
            os.rename(temp, os.path.join(work, "moved"))
            os.symlink("victim", temp)
        err = update.communicate(timeout=60)[1]
        if not swapped:
            return ["the update ended before its temporary archive could be swapped"]
        problems = []
        if update.returncode != 2:
            problems.append(f"the update with a link at its temporary name: exit code {update.returncode} {err[-80:]!r}")
        if zrvtest.read(work, "ARC.ZRV") != before or os.path.islink(os.path.join(work, "ARC.ZRV")):
            problems.append("the archive is not as it was")
        if os.stat(victim).st_mode & 0o777 != 0o600 or zrvtest.read(work, "victim") != b"secret\n":
            problems.append("the link's target was changed")
    return problems


def side_by_side(zrv):
    problems = []
    with zrvtest.scratch("zrv-shared-") as work:
        zrvtest.put(work, "BIG.TXT", BIG, NEW_STAMP)
        for name in ("ONE", "TWO"):
            zrvtest.put(work, name + ".TXT", name.encode(), OLD_STAMP)
        zrvtest.run(zrv, ["a", "-n", "ARC", "ONE.TXT"], work)
        # Two archives at once, then two updates of one archive at once.
        for runs, expected in (([["a", "-n", "A1", "BIG.TXT"], ["a", "-n", "A2", "BIG.TXT"]],
                                {"A1": ["BIG.TXT"], "A2": ["BIG.TXT"]}),
                               ([["a", "-n", "ARC", "BIG.TXT"], ["a", "-n", "ARC", "TWO.TXT"]],
                                {"ARC": ["BIG.TXT", "ONE.TXT", "TWO.TXT"]})):
            results = [None, None]

            def start(i):
                results[i] = zrvtest.run(zrv, runs[i], work, timeout=120)

            first = threading.Thread(target=start, args=(0,))
            first.start()
            time.sleep(0.2)  # the first one is freezing BIG.TXT by now
            start(1)
            first.join()
            for args, result in zip(runs, results):
                if result.returncode != 0:
                    problems.append(f"{' '.join(args)} beside another: exit code {result.returncode} "
                                    f"{result.stderr[-100:]!r}")
            for archive, names in expected.items():
                if members(zrv, work, archive) != names:
                    problems.append(f"{archive} holds {members(zrv, work, archive)}, not {names}")
        left = sorted(name for name in os.listdir(work) if name.endswith(")"))
        if left:
            problems.append(f"files left: {left}")
    return problems


def file_size_limit(zrv):
    with zrvtest.scratch("zrv-shared-") as work:
        zrvtest.put(work, "A.TXT", b"a\n", OLD_STAMP)
        zrvtest.run(zrv, ["a", "-n", "ARC", "A.TXT"], work)
        before = zrvtest.read(work, "ARC.ZRV")
        zrvtest.put(work, "B.BIN", random.Random(2).randbytes(300000), NEW_STAMP)
        limit = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))
        result = subprocess.run([zrv, "a", "-n", "ARC", "B.BIN"], cwd=work, env=zrvtest.clean_env(),
                                stdin=subprocess.DEVNULL, capture_output=True, preexec_fn=limit, timeout=60)
        problems = []
        if result.returncode != 2 or "Файл не пишется".encode("cp866") not in result.stderr:
            problems.append(f"past the file size limit: exit code {result.returncode} {result.stderr[-80:]!r}")
        if zrvtest.read(work, "ARC.ZRV") != before or sorted(os.listdir(work)) != ["A.TXT", "ARC.ZRV", "B.BIN"]:
            problems.append(f"past the file size limit: left {sorted(os.listdir(work))}")
    return problems


def main():
    zrv = os.path.abspath(sys.argv[1])
    zrvtest.finish(closed_streams(zrv) + owner_kept(zrv) + planted_link(zrv) + side_by_side(zrv) +
                   file_size_limit(zrv))


if __name__ == "__main__":
    main()
