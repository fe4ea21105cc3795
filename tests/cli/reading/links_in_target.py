#!/usr/bin/env python3
"""No output goes through a symbolic link below the directory the user named. Command e -x, with
and without -m, under the C and a UTF-8 locale, extracts into a target that holds a link to a
directory outside it (LD) and links to files outside it at two final names: the members
through LD are skipped as unsafe names (exit code 1), the links at final names are replaced by
the members' files. A target named through a link is the user's choice and is used. The
viewer's file and the self-extracting file are made with a link at their names. After every run
the outside holds exactly what it held before: names, bytes, modes and times.

Usage: links_in_target.py ZRV"""
import os
import stat
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
import zrvfix  # noqa: E402
import zrvtest  # noqa: E402

ZRV = os.path.abspath(sys.argv[1])
OLD = 315705600  # 1980-01-03: older than every member, so that nothing but a link keeps it
problems = []


def snapshot(directory):
    """Every entry below directory, links not followed: its kind, then its bytes, mode and time
    (a file), its mode (a directory) or its text (a link)."""
    entries = {}
    for root, directories, files in os.walk(directory):
        for name in directories + files:
            path = os.path.join(root, name)
            info = os.lstat(path)
            key = os.path.relpath(path, directory)
            if stat.S_ISLNK(info.st_mode):
                entries[key] = ("link", os.readlink(path))
            elif stat.S_ISDIR(info.st_mode):
                entries[key] = ("directory", stat.S_IMODE(info.st_mode))
            else:
                with open(path, "rb") as f:
                    entries[key] = ("file", f.read(), stat.S_IMODE(info.st_mode), info.st_mtime_ns)
    return entries


def check(what, got, want):
    if got != want:
        problems.append(f"{what}:\n  expected {want!r}\n  got      {got!r}")


def make_outside(work):
    """outside/, which links below the target lead to, with files older than every member."""
    outside = os.path.join(work, "outside")
    os.makedirs(os.path.join(outside, "NEW"))
    for name, data, mode in (("PROFILE", b"the user's profile\n", 0o644), ("LOCKED.TXT", b"read-only\n", 0o444),
                             ("PLAIN.TXT", b"plain\n", 0o644)):
        zrvtest.put(outside, name, data, stamp=OLD)
        os.chmod(os.path.join(outside, name), mode)
    return outside


def extraction(locale, answers):
    """e -x into OUT\\, and into the same directory named through a link, as the user may."""
    encoding = "utf-8" if "UTF-8" in locale else "cp866"
    label = f"e -x {'-m ' if answers is None else ''}in {locale}"
    for home, shown in (("OUT\\", "OUT"), ("NAMED\\", "NAMED")):
        with zrvtest.scratch("zrv-links-") as work:
            zrvtest.put(work, "LINKS.ZRV", zrvfix.ARCHIVES["links"]())
            outside = make_outside(work)
            out = os.path.join(work, "out")
            os.mkdir(out)
            os.symlink("out", os.path.join(work, "named"))
            os.symlink("../outside", os.path.join(out, "LD"))
            os.symlink("../outside/LOCKED.TXT", os.path.join(out, "LOCKED.TXT"))
            os.symlink("../outside/PLAIN.TXT", os.path.join(out, "PLAIN.TXT"))
            before = snapshot(outside)
            switches = ["-x"] if answers is not None else ["-x", "-m"]
            result = zrvtest.run(ZRV, ["e", *switches, "LINKS", home], work, stdin=answers,
                                 env={"LC_ALL": locale})
            what = f"{label} into {home}"
            check(f"{what}: exit code", result.returncode, 1)
            check(f"{what}: standard output", result.stdout.decode(encoding, "replace"),
                  "\nИзвлекаем из : 'LINKS.ZRV'\n"
                  "Пропущен: 'LD\\NEW\\EVIL.TXT' : Недопустимое имя\n"
                  "Пропущен: 'LD\\PROFILE' : Недопустимое имя\n"
                  f"{shown}\\LOCKED.TXT Распл-и\n"
                  f"{shown}\\PLAIN.TXT Распл-и\n"
                  f"{shown}\\OK\\FINE.TXT Распл-и\n")
            check(f"{what}: no question about the members through LD", b"LD" in result.stderr, False)
            check(f"{what}: outside", snapshot(outside), before)
            inside = {key: value[:3] for key, value in snapshot(out).items()}
            check(f"{what}: the target", inside, {
                "LD": ("link", "../outside"),
                "LOCKED.TXT": ("file", b"in place of a link\n", 0o444),
                "PLAIN.TXT": ("file", b"in place of a link\n", 0o644),
                "OK": ("directory", 0o755),
                "OK/FINE.TXT": ("file", b"fine\n", 0o644),
            })


def viewer():
    """p -v leaves a ZORVA.TMP that is a link, dangling or not, and its target alone: the viewer
    gets a file of another name, which is gone afterwards."""
    for target in ("outside/PLAIN.TXT", "outside/MADE.TXT"):
        with zrvtest.scratch("zrv-links-") as work:
            zrvtest.put(work, "LINKS.ZRV", zrvfix.ARCHIVES["links"]())
            outside = make_outside(work)
            os.symlink(target, os.path.join(work, "ZORVA.TMP"))
            before = snapshot(outside)
            result = zrvtest.run(ZRV, ["p", "-vcat", "LINKS"], work)
            what = f"p -v with ZORVA.TMP -> {target}"
            check(f"{what}: exit code", result.returncode, 0)
            check(f"{what}: the members viewed", b"<<< OK\\FINE.TXT >>>\nfine\n" in result.stdout, True)
            check(f"{what}: outside", snapshot(outside), before)
            check(f"{what}: the link", os.readlink(os.path.join(work, "ZORVA.TMP")), target)
            check(f"{what}: left behind", sorted(os.listdir(work)), ["LINKS.ZRV", "ZORVA.TMP", "outside"])


def self_extractor():
    """s puts its file in place of a link at its name, but never replaces a read-only file,
    behind a link or not; the outside is left as it was."""
    rows = (("outside/PLAIN.TXT", b"Y", 0), ("outside/MADE.COM", b"", 0), ("outside/LOCKED.TXT", b"Y", 2))
    for target, answers, exit_code in rows:
        with zrvtest.scratch("zrv-links-") as work:
            zrvtest.put(work, "LINKS.ZRV", zrvfix.ARCHIVES["links"]())
            outside = make_outside(work)
            made = os.path.join(work, "LINKS.COM")
            os.symlink(target, made)
            before = snapshot(outside)
            result = zrvtest.run(ZRV, ["s", "LINKS"], work, stdin=answers)
            what = f"s with LINKS.COM -> {target}"
            check(f"{what}: exit code", result.returncode, exit_code)
            check(f"{what}: outside", snapshot(outside), before)
            check(f"{what}: LINKS.COM", os.path.islink(made), exit_code != 0)


def main():
    for locale in ("C", "C.UTF-8"):
        extraction(locale, None)
        extraction(locale, b"YYY")
    viewer()
    self_extractor()
    if problems:
        print("\n".join(problems))
        print(f"{len(problems)} problems")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
