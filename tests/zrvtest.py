"""What the test drivers share: the environment zrv runs in, one run of zrv, scratch folders and
files, and the sweep of a planted fault over every platform call (ZRV_FAULT="N:kind").

A driver imports it by its path: sys.path.insert(0, <this folder>); import zrvtest."""
import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile

# Settings of the caller's environment that would change what zrv does: default switch words,
# the work directory and a planned fault.
UNSET = ("ZORVA", "TMP", "ZRV_FAULT")


def clean_env(extra=None):
    """The caller's environment without ZORVA, TMP and ZRV_FAULT, in the C locale (names and
    texts pass as their CP866 bytes) and in UTC (DOS time words can be written down), with
    ZRV_THREADS=1 (the one-thread program) unless the caller sets the number of threads; the
    entries of extra are added last and win."""
    env = {key: value for key, value in os.environ.items() if key not in UNSET}
    env.update(LC_ALL="C", TZ="UTC")
    env.setdefault("ZRV_THREADS", "1")
    env.update(extra or {})
    return env


def run(zrv, args, cwd, stdin=None, env=None, timeout=60):
    """Runs zrv with args in the folder cwd under clean_env(env). The bytes stdin come through
    a pipe; None gives /dev/null. Returns the completed process, its output as bytes."""
    return subprocess.run([zrv, *args], cwd=cwd, env=clean_env(env), input=stdin,
                          stdin=subprocess.DEVNULL if stdin is None else None, capture_output=True,
                          timeout=timeout)


@contextlib.contextmanager
def scratch(prefix="zrv-test-"):
    """A new folder under the temporary directory, removed with all in it afterwards."""
    path = tempfile.mkdtemp(prefix=prefix)
    try:
        yield path
    finally:
        shutil.rmtree(path, ignore_errors=True)


def _path(directory, name):
    return os.path.join(directory, *name.replace("\\", "/").split("/"))


def put(directory, name, data, stamp=None):
    """Writes the file name (its folders split by / or \\) below directory, making the folders
    it needs; stamp, seconds since 1970, becomes its access and modification time."""
    path = _path(directory, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    if stamp is not None:
        os.utime(path, (stamp, stamp))


def snapshot(directory):
    """Every file below directory: its path relative to directory, and its bytes."""
    found = {}
    for root, _, names in os.walk(directory):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, directory)] = f.read()
    return found


def extracted(zrv, directory, archive, switches=()):
    """The members of the archive directory/archive, by name with their bytes, as e with the
    switches extracts them into a fresh folder, removed afterwards; a failed e ends the driver."""
    out = tempfile.mkdtemp(prefix="OUT-", dir=directory)
    try:
        result = run(zrv, ["e", *switches, os.path.join("..", archive)], out)
        if result.returncode != 0:
            raise SystemExit(f"e of {archive} failed: {result.stderr[-200:]!r}")
        return snapshot(out)
    finally:
        shutil.rmtree(out, ignore_errors=True)


def read(directory, name):
    """The bytes of the file name below directory, or None when there is no such file."""
    path = _path(directory, name)
    if not os.path.isfile(path):
        return None
    with open(path, "rb") as f:
        return f.read()


# What a run on several threads must give as on one, in the order of the outcomes of on_threads.
OUTCOME = ("exit code", "standard output", "the error stream", "files")


def on_threads(zrv, args, prepare, counts=("1", "4"), timeout=120):
    """Runs zrv with args once per thread count (ZRV_THREADS), each in a fresh folder that
    prepare(folder) fills first; returns by count the exit code, the standard output, the error
    stream and the snapshot of the folder afterwards, as OUTCOME names them."""
    results = {}
    with scratch("zrv-threads-") as top:
        for threads in counts:
            directory = os.path.join(top, threads)
            os.mkdir(directory)
            prepare(directory)
            result = run(zrv, args, directory, env={"ZRV_THREADS": threads}, timeout=timeout)
            results[threads] = (result.returncode, result.stdout, result.stderr, snapshot(directory))
    return results


def differing(one, other):
    """The names of the outcomes in which two results of on_threads differ."""
    return [what for what, mine, theirs in zip(OUTCOME, one, other) if mine != theirs]


# The kinds of fault a sweep plants, each with how a finished run shows that it met its fault.
# A Ctrl-Break ends the run with exit code 2, or 3 in the copy from the work directory; a kill
# ends it by SIGKILL, with no clean-up, as kill -9 or a power loss would. An I/O
# error or a full disk at a call that moves no data changes nothing, so no run can show that it
# met one (None): those sweeps go as far as the break sweep of the same scenario went. A new
# kind is one more entry here.
FAULT_KINDS = {
    "break": lambda result: result.returncode in (2, 3),
    "kill": lambda result: result.returncode == -signal.SIGKILL,
    "write": None,
    "full": None,
}


def met_fault(fault, result):
    """Whether the run under fault ("N:kind") met it; True for a kind that cannot show it."""
    shows = FAULT_KINDS[fault.split(":", 1)[1]]
    return shows is None or shows(result)


def sweep(kind, attempt, last, label=""):
    """Plants a fault of kind at platform call 1, 2, ... up to last. attempt(fault) builds its
    scenario afresh, runs zrv with env={"ZRV_FAULT": fault}, checks what the run left and
    returns (problems, completed process). For a kind that shows in the run, the first run that
    did not meet its fault went past its last platform call and ends the sweep; reaching last
    without one is a failure. Returns the failures (each led by label and the fault) and the
    number of the last call tried, the bound for the sweeps of kinds that do not show."""
    failures = []
    for call in range(1, last + 1):
        fault = f"{call}:{kind}"
        problems, result = attempt(fault)
        failures += [f"{label}ZRV_FAULT={fault}: {problem}" for problem in problems]
        if not met_fault(fault, result):
            return failures, call
    if FAULT_KINDS[kind] is not None:
        failures.append(f"{label}{kind}: still met its fault at call {last}")
    return failures, last


def finish(failures, shown=40):
    """Ends a driver: prints the first failures and their count and exits 1, or exits 0."""
    if failures:
        print("\n".join(failures[:shown]))
        print(f"{len(failures)} problems")
    sys.exit(1 if failures else 0)
