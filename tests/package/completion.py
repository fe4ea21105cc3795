"""The bash completion: loaded into a bash without start-up files, it offers the command
letters and the archives first, switches and long options after a "-", archives (any case of
.ZRV, and directories) as the archive name and as both names of --repair, and any file after
the archive.

Every long option that --help lists is offered after "--".

Usage: completion.py SCRIPT ZRV"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import zrvtest  # noqa: E402
from manual import long_options  # noqa: E402

# Complete the last word of the line: the words offered must include every word of "has" and
# none of "lacks".
COMMANDS = set("aufmdextplvs")
CASES = [
    (["zrv", ""], COMMANDS | {"A.ZRV", "b.zrv", "SUB"}, {"C.TXT"}),
    (["zrv", "t"], {"t"}, {"a"}),
    (["zrv", "-"], {"-r", "-x", "-m", "-k", "--salvage", "--repair", "--help", "--version"}, {"a", "A.ZRV"}),
    (["zrv", "--repair", ""], {"A.ZRV", "b.zrv", "SUB"}, {"C.TXT", "a"}),
    (["zrv", "--repair", "A.ZRV", ""], {"A.ZRV", "b.zrv", "SUB"}, {"C.TXT"}),
    (["zrv", "t", "--salvage", ""], {"A.ZRV", "b.zrv", "SUB"}, {"C.TXT"}),
    (["zrv", "x", ""], {"A.ZRV", "b.zrv", "SUB"}, {"C.TXT", "a"}),
    (["zrv", "x", "-m", "-n", ""], {"A.ZRV", "b.zrv", "SUB"}, {"C.TXT"}),
    (["zrv", "ARC", ""], {"A.ZRV", "C.TXT", "SUB"}, {"a"}),
    (["zrv", "x", "ARC", "-m", ""], {"C.TXT"}, set()),
    (["zrv", "a", "-wS"], {"-wSUB"}, set()),
]

DRIVER = r'''
source "$1"
shift
COMP_WORDS=("$@")
COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
_zrv
printf '%s\n' "${COMPREPLY[@]}"
'''


def main():
    script, zrv = sys.argv[1:3]
    failures = []
    options = long_options(zrv)
    cases = CASES + [(["zrv", "--"], options, {"-r"})]
    with zrvtest.scratch() as work:
        for name in ("A.ZRV", "b.zrv", "C.TXT"):
            zrvtest.put(work, name, b"")
        os.mkdir(os.path.join(work, "SUB"))
        for words, has, lacks in cases:
            done = subprocess.run(["bash", "--norc", "--noprofile", "-c", DRIVER, "bash", script, *words],
                                  cwd=work, capture_output=True, text=True, timeout=30)
            offered = {w.rstrip("/") for w in done.stdout.splitlines()}
            if done.returncode != 0 or done.stderr or not has <= offered or offered & lacks:
                failures.append(f"{' '.join(repr(w) for w in words)}: offered {sorted(offered)}, "
                                f"wanted {sorted(has)} without {sorted(lacks)}; {done.stderr.strip()}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
