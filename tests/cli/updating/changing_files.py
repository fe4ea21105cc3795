#!/usr/bin/env python3
"""Files that change while the updating commands read them. The case that shows it best is the
program's own error stream sent into a file of the directory it archives (zrv a X *.* 2> LOG.TXT):
the progress marks grow LOG.TXT while it is frozen, and after.

  - A file takes at most the length it had when it was opened: its member is LOG.TXT as it was
    then, exactly the bytes before LOG.TXT's own progress bar, and the archive tests sound.
  - Such a file is named by a notice on the error stream, and the run ends with exit code 1.
  - Command m deletes a file only as the update saw it: LOG.TXT, grown by the bars of the files
    frozen after it, stays on disk with a notice; the unchanged files are deleted.
  - A file cut short while it is read (BIG.BIN, 1 GiB, cut to 1,000 bytes as its bar appears)
    goes in as far as it could be read, and its notice says that it shrank and how many bytes
    the member holds.

Each case runs on one thread and on four (the files frozen ahead by helper threads keep the
same bound). Every run is bounded by a timeout: a file that grows while it is read once kept
the encoder reading without end.

Usage: changing_files.py ZRV"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import zrvtest  # noqa: E402

CHANGED = "Изменился при чтении, в архив взята длина при открытии : 'LOG.TXT'\n".encode("cp866")
KEPT = "Не удален, изменился за время работы : 'LOG.TXT'\n".encode("cp866")
OWN_BAR = "\n  Замерзает".encode("cp866")  # where the bar of the file being frozen begins
SHRANK = "Укоротился при чтении, в архиве %d байт : 'BIG.BIN'\n"
TEXT = b"".join(b"log line %06d, some text that freezes well\n" % i for i in range(9000))  # 97 blocks
OTHER = bytes(range(256)) * 200


def run_logging(zrv, args, work, append, threads):
    """Runs zrv in work with its error stream sent into work/LOG.TXT (appended to, or emptied
    first, as 2>> and 2> do); returns the exit code, or a problem text when it did not end."""
    log = open(os.path.join(work, "LOG.TXT"), "ab" if append else "wb")
    try:
        return subprocess.run([zrv, *args], cwd=work, env=zrvtest.clean_env({"ZRV_THREADS": str(threads)}),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log,
                              timeout=60).returncode
    except subprocess.TimeoutExpired:
        return "it did not end within 60 s"
    finally:
        log.close()


def check_log_member(member, log, least):
    """The problems with the member of LOG.TXT: LOG.TXT as it was when it was opened, which is
    everything written before its own progress bar, and at least least bytes."""
    problems = []
    if member is None:
        return ["no member LOG.TXT"]
    if len(member) < least or log[:len(member)] != member:
        problems.append(f"the member ({len(member)} bytes) is not LOG.TXT's beginning of at least {least} bytes")
    elif not log[len(member):].startswith(OWN_BAR):
        problems.append(f"the member ({len(member)} bytes) does not end where LOG.TXT's own bar begins: "
                        f"{log[len(member):len(member) + 20]!r} follows")
    return problems


def adding_a_growing_log(zrv, work, threads):
    zrvtest.put(work, "LOG.TXT", TEXT)
    rc = run_logging(zrv, ["a", "X", "LOG.TXT"], work, True, threads)
    log = zrvtest.read(work, "LOG.TXT")
    problems = check_log_member(zrvtest.extracted(zrv, work, "X.ZRV").get("LOG.TXT"), log, len(TEXT))
    return rc, log, problems + ([] if log.count(CHANGED) == 1 else ["no notice, or more than one"])


def run_beside_two_files(zrv, command, work, threads):
    """Puts A.BIN and Z.TXT in work and runs zrv command X *.* there, its error stream sent into
    a new LOG.TXT; returns the exit code (or a problem text) and LOG.TXT as the run left it."""
    zrvtest.put(work, "A.BIN", OTHER)
    zrvtest.put(work, "Z.TXT", TEXT)
    rc = run_logging(zrv, [command, "X", "*.*"], work, False, threads)
    return rc, zrvtest.read(work, "LOG.TXT")


def adding_everything_beside_the_log(zrv, work, threads):
    rc, log = run_beside_two_files(zrv, "a", work, threads)
    found = zrvtest.extracted(zrv, work, "X.ZRV")
    problems = check_log_member(found.get("LOG.TXT"), log, 1)
    if found.get("A.BIN") != OTHER or found.get("Z.TXT") != TEXT:
        problems.append("an unchanged file's member differs from the file")
    return rc, log, problems + ([] if log.count(CHANGED) == 1 else ["no notice for LOG.TXT alone"])


def freshening_a_growing_log(zrv, work, threads):
    zrvtest.put(work, "LOG.TXT", b"old log\n", 600000000)
    if zrvtest.run(zrv, ["a", "X", "LOG.TXT"], work).returncode != 0:
        raise SystemExit("could not make the old archive")
    zrvtest.put(work, "LOG.TXT", TEXT)
    rc = run_logging(zrv, ["f", "X"], work, True, threads)
    log = zrvtest.read(work, "LOG.TXT")
    problems = check_log_member(zrvtest.extracted(zrv, work, "X.ZRV").get("LOG.TXT"), log, len(TEXT))
    return rc, log, problems + ([] if log.count(CHANGED) == 1 else ["no notice, or more than one"])


def moving_keeps_the_log(zrv, work, threads):
    rc, log = run_beside_two_files(zrv, "m", work, threads)
    problems = []
    if log is None:
        return rc, b"", ["LOG.TXT was deleted"]
    if zrvtest.read(work, "A.BIN") is not None or zrvtest.read(work, "Z.TXT") is not None:
        problems.append("an unchanged file was not deleted")
    found = zrvtest.extracted(zrv, work, "X.ZRV")
    if found.get("A.BIN") != OTHER or found.get("Z.TXT") != TEXT or "LOG.TXT" not in found:
        problems.append("the archive does not hold the three files")
    if not log.endswith(KEPT + b"\n"):
        problems.append(f"LOG.TXT ends {log[-80:]!r}")
    return rc, log, problems


def adding_a_file_cut_short(zrv, work, threads):
    big = os.path.join(work, "BIG.BIN")
    with open(big, "wb") as file:
        file.write(OTHER)
        file.truncate(1 << 30)  # long enough to read that the cut comes while it is read
    run = subprocess.Popen([zrv, "a", "X", "BIG.BIN"], cwd=work, env=zrvtest.clean_env({"ZRV_THREADS": str(threads)}),
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    log = b""
    while OWN_BAR not in log:
        chunk = run.stderr.read1(4096)
        if not chunk:
            break
        log += chunk
    os.truncate(big, 1000)
    try:
        log += run.communicate(timeout=60)[1]
    except subprocess.TimeoutExpired:
        run.kill()
        return "it did not end within 60 s", log + run.communicate()[1], []
    member = zrvtest.extracted(zrv, work, "X.ZRV").get("BIG.BIN")
    if member is None:
        return run.returncode, log, ["no member BIG.BIN"]
    problems = []
    if member[:len(OTHER)] != OTHER[:len(member)] or member[len(OTHER):].strip(b"\0"):
        problems.append(f"the member ({len(member)} bytes) is not BIG.BIN's beginning")
    if log.count(SHRANK.encode("cp866") % len(member)) != 1:
        problems.append(f"no notice that BIG.BIN shrank to the member's {len(member)} bytes: {log[-200:]!r}")
    return run.returncode, log, problems


CASES = [
    ("a of a log that grows while it is frozen", adding_a_growing_log),
    ("a *.* 2> LOG.TXT in the directory it archives", adding_everything_beside_the_log),
    ("f of a log that grows while it is frozen", freshening_a_growing_log),
    ("m *.* 2> LOG.TXT keeps LOG.TXT", moving_keeps_the_log),
    ("a of a file cut short while it is frozen", adding_a_file_cut_short),
]


def main():
    zrv = os.path.abspath(sys.argv[1])
    failures = []
    for title, case in CASES:
        for threads in (1, 4):
            with zrvtest.scratch("zrv-changing-") as work:
                rc, log, problems = case(zrv, work, threads)
                if rc != 1:
                    problems.insert(0, f"exit code {rc}, expected 1; error stream ends {log[-120:]!r}")
                failures += [f"{title}, {threads} thread(s): {problem}" for problem in problems]
    zrvtest.finish(failures)


if __name__ == "__main__":
    main()
