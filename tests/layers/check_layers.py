#!/usr/bin/env python3
"""Keeps the layers: every include of a program file reaches only the targets that layers.py lets
its target use, no files include each other in a circle, no chain of includes reaches a file
barred to the target, OS headers stay in the targets allowed them, and the CMake targets are
built from the files and link the targets the table says.

Usage: check_layers.py ROOT. Prints one finding a line, "path:line: what is wrong", and exits 1
when there is any, 0 when there is none.
"""
import fnmatch
import os
import re
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
import layers  # noqa: E402

SOURCE_SUFFIXES = (".cpp", ".h", ".cc", ".hpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

BY_NAME = {t.name: t for t in layers.TARGETS}


def target_of(path):
    """The table's target for a path relative to the root, or None."""
    for target in layers.TARGETS:
        if any(fnmatch.fnmatchcase(path, pattern) for pattern in target.files):
            return target
    return None


def may_use(user, used):
    return used.name == user.name or used.name in user.uses


def is_os_header(name):
    return name in layers.OS_ALWAYS or (name.endswith(".h") and name not in layers.ISO_C_HEADERS)


def program_files(root):
    """Paths, relative to root, of every C++ source outside the test and build trees."""
    found = []
    for directory, subdirs, files in os.walk(root):
        relative = os.path.relpath(directory, root)
        subdirs[:] = sorted(d for d in subdirs if not skipped(root, relative, d))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                found.append(os.path.normpath(os.path.join(relative, name)))
    return found


def skipped(root, relative, subdir):
    if subdir.startswith("."):
        return True
    if relative == "." and any(fnmatch.fnmatchcase(subdir, p) for p in layers.NOT_PROGRAM):
        return True
    return os.path.exists(os.path.join(root, relative, subdir, "CMakeCache.txt"))


def resolve(root, includer, name, quoted):
    """The included file's path relative to root, looked up as the compiler does (a quoted name
    beside its includer first, then from the root, the one include directory); None when it is
    not a file of the tree."""
    candidates = [os.path.join(os.path.dirname(includer), name)] if quoted else []
    candidates.append(name)
    for candidate in candidates:
        path = os.path.normpath(candidate)
        if not path.startswith("..") and os.path.isfile(os.path.join(root, path)):
            return path
    return None


def read_includes(root, path):
    """(line number, name, quoted) for each #include of a file."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(2), match.group(1) == '"'


def rule_text(target):
    uses = ", ".join(target.uses) if target.uses else "nothing of ours"
    return f"{target.name} may use {uses}"


def check_includes(root, files, findings):
    """Checks every include; returns the include graph {file: [(line, included file)]}."""
    graph = {}
    for path in files:
        target = target_of(path)
        if target is None:
            findings.append(f"{path}: belongs to no target of the layer table")
        edges = graph.setdefault(path, [])
        for line, name, quoted in read_includes(root, path):
            where = f"{path}:{line}"
            included = resolve(root, path, name, quoted)
            if included is None:
                if quoted:
                    findings.append(f'{where}: "{name}" names no file of the tree')
                elif is_os_header(name) and target and not target.os_headers:
                    findings.append(f"{where}: <{name}> is an OS header; only "
                                    + ", ".join(t.name for t in layers.TARGETS if t.os_headers)
                                    + " may include OS headers")
                continue
            edges.append((line, included))
            used = target_of(included)
            if target is None:
                continue
            if used is None:
                findings.append(f'{where}: "{name}" is outside the layers of the program')
            elif not may_use(target, used):
                findings.append(f'{where}: {target.name} may not use {used.name} ("{name}"); '
                                + rule_text(target))
    return graph


def circles(graph):
    """One circle of includes for each group of files that reach one another (Tarjan's strongly
    connected components), as a list of (file, line) steps back to the first file."""
    index, low, on_stack, stack, groups = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for _, nxt in graph.get(node, []):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.add(member)
                if member == node:
                    break
            groups.append(group)

    for node in sorted(graph):
        if node not in index:
            visit(node)

    found = []
    for group in groups:
        start = min(group)
        path = shortest_way_back(graph, group, start)
        if path:
            found.append(path)
    return sorted(found)


def shortest_way_back(graph, group, start):
    """The shortest way from start back to itself through the group, as (file, line) steps; empty
    for a lone file that does not include itself."""
    came_from = {}
    frontier = [start]
    while frontier:
        following = []
        for node in frontier:
            for line, nxt in graph.get(node, []):
                if nxt not in group or (nxt in came_from):
                    continue
                came_from[nxt] = (node, line)
                if nxt == start:
                    steps = []
                    at = start
                    while True:
                        previous, via = came_from[at]
                        steps.append((previous, via))
                        at = previous
                        if at == start:
                            return steps[::-1]
                following.append(nxt)
        frontier = following
    return []


def check_barred(graph, findings):
    """Each include of a file whose target has barred files, that leads to one of them; the
    chain of includes from there is given."""
    for path in sorted(graph):
        target = target_of(path)
        barred = set(layers.BARRED.get(target.name, [])) if target else set()
        if not barred:
            continue
        for line, included in graph[path]:
            chain = chain_to(graph, included, barred)
            if chain:
                way = " -> ".join(chain)
                findings.append(f"{path}:{line}: {target.name} may not reach {chain[-1]} ({way})")


def chain_to(graph, start, goals):
    """The shortest chain of files from start to one of goals, by includes; empty for none."""
    came_from = {start: None}
    frontier = [start]
    while frontier:
        following = []
        for node in frontier:
            if node in goals:
                chain = []
                while node is not None:
                    chain.append(node)
                    node = came_from[node]
                return chain[::-1]
            for _, nxt in graph.get(node, []):
                if nxt not in came_from:
                    came_from[nxt] = node
                    following.append(nxt)
        frontier = following
    return []


def check_circles(graph, findings):
    for steps in circles(graph):
        first, line = steps[0]
        chain = " -> ".join(f"{f}:{n}" for f, n in steps)
        findings.append(f"{first}:{line}: circle of includes: {chain} -> {first}")


CMAKE_CALL = re.compile(r"\b(add_library|add_executable|target_link_libraries)\s*\(([^)]*)\)")
CMAKE_KEYWORDS = {"STATIC", "SHARED", "OBJECT", "MODULE", "INTERFACE", "PUBLIC", "PRIVATE",
                  "EXCLUDE_FROM_ALL"}


def check_cmake(root, files, findings):
    """The CMake files beside the sources: each target is in the table (or is a program), is
    built from the files the table gives it, and links only what the table lets it use."""
    for cmake in sorted({os.path.join(os.path.dirname(p), "CMakeLists.txt") for p in files}):
        full = os.path.join(root, cmake)
        if not os.path.isfile(full):
            continue
        with open(full, encoding="utf-8") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
        for call in CMAKE_CALL.finditer(text):
            words = [(w.group(), w.start() + call.start(2))
                     for w in re.finditer(r"\S+", call.group(2)) if w.group() not in CMAKE_KEYWORDS]
            (name, at), rest = words[0], words[1:]
            target = BY_NAME.get(layers.PROGRAMS.get(name, name))
            if target is None:
                findings.append(f"{cmake}:{line_at(text, at)}: target {name} is not in the layer table")
                continue
            for word, at in rest:
                where = f"{cmake}:{line_at(text, at)}"
                if call.group(1) == "target_link_libraries":
                    if word in BY_NAME and not may_use(target, BY_NAME[word]):
                        findings.append(f"{where}: {name} may not link {word}; " + rule_text(target))
                elif "${" not in word:  # a source generated in the build tree is not ours to map
                    path = os.path.normpath(os.path.join(os.path.dirname(cmake), word))
                    owner = target_of(path)
                    if owner is not target:
                        findings.append(f"{where}: {path} is built into {name}, but the layer "
                                        f"table puts it in {owner.name if owner else 'no target'}")


def line_at(text, offset):
    return text.count("\n", 0, offset) + 1


def check(root):
    findings = []
    files = program_files(root)
    graph = check_includes(root, files, findings)
    check_circles(graph, findings)
    check_barred(graph, findings)
    check_cmake(root, files, findings)
    return findings


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_layers.py ROOT")
    findings = check(sys.argv[1])
    for finding in findings:
        print(finding)
    sys.exit(1 if findings else 0)


if __name__ == "__main__":
    main()
