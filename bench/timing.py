"""What the benchmarks share: the wall time of one run of a command, on one CPU when asked,
the best of several runs, each after its preparation, and their common arguments. A benchmark imports it from its own
folder: sys.path.insert(0, os.path.dirname(os.path.abspath(__file__))); import timing."""
import argparse
import os
import subprocess
import sys
import time


def run(command, cwd, cpu, allowed=(0,), env=None):
    """Seconds of wall time of one run on one CPU (or the CPUs of a taskset list such as "0-3"),
    with env added to the environment; stops the benchmark when the run fails."""
    if cpu is not None:
        command = ["taskset", "-c", str(cpu)] + command
    start = time.perf_counter()
    result = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL="C", **(env or {})))
    seconds = time.perf_counter() - start
    if result.returncode not in allowed:
        sys.exit(f"{' '.join(command[:8])}{' ...' if len(command) > 8 else ''} failed with exit code "
                 f"{result.returncode}:\n{result.stderr.decode(errors='replace')[-2000:]}")
    return seconds


def best(repeats, prepare, command, cwd, cpu, allowed=(0,), env=None):
    """The shortest of repeats runs, each after prepare()."""
    times = []
    for _ in range(repeats):
        prepare()
        times.append(run(command, cwd, cpu, allowed, env))
    return min(times)


def arguments(description):
    """A parser with the arguments every one-CPU benchmark takes: the program, --repeats and
    --cpu; the benchmark adds its own."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("zrv")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--cpu", type=int, default=0, help="CPU for taskset; -1 runs unpinned")
    return parser


def cpu_of(args):
    """The CPU that --cpu names, or None for an unpinned run."""
    return None if args.cpu < 0 else args.cpu
