"""The manual page: groff renders it without a warning for a UTF-8 terminal and for an ASCII one,
and it has an entry for every command and every switch that the usage screen lists, and for
every long option that --help lists.

Usage: manual.py ZRV MANUAL"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import zrvtest  # noqa: E402


def usage_letters(zrv):
    """The command letters and the switch letters of the usage screen, as two sets."""
    with zrvtest.scratch() as work:
        screen = zrvtest.run(zrv, [], work).stdout.decode("cp866").splitlines()
    groups, current = {}, None
    for line in screen:
        if line.strip() in ("<команда>", "<switch>"):
            current = groups.setdefault(line.strip(), set())
        elif line.startswith("="):
            current = None
        elif current is not None:
            for letters in re.findall(r"(?<!\w)([a-z](?:,[a-z])*):", line):
                current.update(letters.split(","))
    return groups.get("<команда>", set()), groups.get("<switch>", set())


def long_options(zrv):
    """The long options ("--raw", ...) that --help lists."""
    with zrvtest.scratch() as work:
        return set(re.findall(r"(?<![\w-])--[a-z]+", zrvtest.run(zrv, ["--help"], work).stdout.decode("cp866")))


def section_tags(manual, name):
    """The words of the .TP tags in one section of the manual page, roff escapes and font
    macros taken off: "-v[prog]" gives "-v", "e, x" gives "e" and "x"."""
    words, inside, tag_next = set(), False, False
    for line in manual.splitlines():
        if line.startswith(".SH"):
            inside = line[3:].strip().strip('"') == name
        elif inside and line.startswith(".TP"):
            tag_next = True
        elif tag_next:
            tag_next = False
            text = re.sub(r"^\.[A-Z]+\s*", "", line).replace("\\-", "-")
            text = re.sub(r"\\f[BIRP]", "", text).replace('"', " ").replace(",", " ")
            words.update(word.split("[")[0] for word in text.split())
    return words


def main():
    zrv, manual_path = sys.argv[1:3]
    failures = []

    # A UTF-8 terminal, and one without Cyrillic glyphs (man under the C locale).
    for device in ("utf8", "ascii"):
        rendered = subprocess.run(["groff", "-man", f"-T{device}", "-ww", manual_path], capture_output=True)
        if rendered.returncode != 0 or rendered.stderr:
            failures.append(f"groff -man -T{device} -ww: exit code {rendered.returncode}\n"
                            + rendered.stderr.decode(errors="replace"))

    with open(manual_path, encoding="ascii") as f:  # Cyrillic only as \[uXXXX] escapes
        manual = f.read()
    commands, switches = usage_letters(zrv)
    if not commands or not switches:
        failures.append(f"the usage screen gave commands {sorted(commands)}, switches {sorted(switches)}")
    missing = sorted(commands - section_tags(manual, "COMMANDS"))
    missing += sorted("-" + s for s in switches if "-" + s not in section_tags(manual, "SWITCHES"))
    options = long_options(zrv)
    if not options:
        failures.append("--help lists no long options")
    missing += sorted(options - section_tags(manual, "SWITCHES"))
    if missing:
        failures.append("no entry in the manual for: " + " ".join(missing))

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
