#!/usr/bin/env python3
"""The layer check on its fixture trees: fixture/faulty has one planted fault of each kind and
must fail with exactly those findings; fixture/clean uses every layer as allowed (a diamond, an
include beside its includer, OS headers in platform and bench, a file barred to the engine that
a layer above it reaches, a test tree and a build tree that break every rule) and must pass.

Usage: check_test.py faulty|clean
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

PLANTED = [
    # an OS header outside platform
    "core/names.cpp:2: <sys/stat.h> is an OS header; only platform, bench may include OS headers",
    # an upward include
    'engine/crc.cpp:3: engine may not use ops ("ops/list.h"); engine may use messages, platform',
    # an include that would not compile
    'engine/crc.cpp:4: "engine/gone.h" names no file of the tree',
    # an include of the layer above: plan sits below ops
    'plan/collect.cpp:2: plan may not use ops ("ops/list.h"); '
    "plan may use format, engine, names, messages, platform",
    # a program file that reaches into the tests
    'ops/list.cpp:2: "tests/support.h" is outside the layers of the program',
    # a folder that no row of the table owns
    "util/helper.h: belongs to no target of the layer table",
    # a circle of three, one step of it an include beside its includer; ops/list.h reaches into
    # it from outside and is no part of it
    "format/header.h:2: circle of includes: "
    "format/header.h:2 -> format/selection.h:3 -> format/method.h:3 -> format/header.h",
    # an upward link, on the second line of its call
    "engine/CMakeLists.txt:3: engine may not link format; engine may use messages, platform",
    # a file that the engine may not reach, through a file it may include
    "engine/crc.cpp:2: engine may not reach core/records.h (core/messages.h -> core/records.h)",
    # a file built into another target than the table's
    "ops/CMakeLists.txt:1: ops/list.cpp is built into plan, but the layer table puts it in ops",
    # a target that the table does not know
    "util/CMakeLists.txt:1: target helpers is not in the layer table",
]

EXPECTED = {"faulty": (1, PLANTED), "clean": (0, [])}


def main():
    fixture = sys.argv[1]
    code, findings = EXPECTED[fixture]
    run = subprocess.run([sys.executable, os.path.join(HERE, "check_layers.py"),
                          os.path.join(HERE, "fixture", fixture)],
                         capture_output=True, text=True)
    got = run.stdout.splitlines()
    faults = [f"missing: {f}" for f in findings if f not in got]
    faults += [f"unexpected: {f}" for f in got if f not in findings]
    if run.returncode != code:
        faults.append(f"exit code {run.returncode}, expected {code}; stderr: {run.stderr}")
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
