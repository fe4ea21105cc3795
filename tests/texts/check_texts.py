#!/usr/bin/env python3
"""Every program text with letters beyond ASCII goes through the code page: a string literal
of the program's sources that holds a non-ASCII character must carry the _cp866 suffix, which
turns it into the CP866 bytes the program works in. A plain literal would reach the screen
as UTF-8 under the C locale and converted twice under a UTF-8 one.

And every such text stands in the table of texts (core/texts.cpp), beside its English form: a
_cp866 literal anywhere else would print Russian under an English locale.

Usage: check_texts.py SOURCE_ROOT [FOLDER ...]   (default folders: the program's layers)"""
import os
import re
import sys

PROGRAM_FOLDERS = ["platform", "core", "engine", "format", "ops", "sfx", "driver"]
TEXT_TABLE = os.path.join("core", "texts.cpp")
# A C++ string literal (the program has no raw strings) with the suffix that directly follows.
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"(\w*)')
# What the scan steps over: comments, character literals, the declaration of a literal
# operator (operator""_cp866), and string literals.
TOKEN = re.compile(r'//[^\n]*|/\*.*?\*/|\'(?:[^\'\\\n]|\\.)*\'|\boperator\s*""\w*|' + LITERAL.pattern, re.S)


def text_groups(source):
    """(line, [(text, suffix), ...]) for each run of adjacent string literals: the compiler
    joins them into one literal, and a suffix on any piece applies to the whole."""
    groups, last_end = [], None
    for match in TOKEN.finditer(source):
        if not match.group(0).startswith('"'):
            last_end = None
            continue
        piece = (match.group(1), match.group(2))
        if last_end is not None and source[last_end:match.start()].strip() == "":
            groups[-1][1].append(piece)
        else:
            groups.append((source.count("\n", 0, match.start()) + 1, [piece]))
        last_end = match.end()
    return groups


def findings(root, folders):
    for folder in folders:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root)
                for line, pieces in text_groups(open(path, encoding="utf-8").read()):
                    text = "".join(t for t, _ in pieces)
                    cp866 = any(s == "_cp866" for _, s in pieces)
                    if any(ord(c) > 0x7F for c in text) and not cp866:
                        yield f"{relative}:{line}: text without _cp866: \"{text}\""
                    elif cp866 and relative != TEXT_TABLE:
                        yield f"{relative}:{line}: text outside the table of texts: \"{text}\""


def main():
    root = sys.argv[1]
    folders = sys.argv[2:] or PROGRAM_FOLDERS
    found = list(findings(root, folders))
    for finding in found:
        print(finding)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
