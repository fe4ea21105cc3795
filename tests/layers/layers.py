"""The layer table: which target each source file belongs to and which targets it may use.

Bottom up, as the folders are layered; a target may always use itself and nothing above it or
beside it unless its row names it. A file belongs to the first row whose pattern matches its path
from the top of the tree. check_layers.py reads this table; nothing else is a rule.
"""
from collections import namedtuple

# name: the CMake target; files: path patterns; uses: the targets it may use;
# os_headers: whether its files may include OS headers (<unistd.h>, <sys/...>, ...).
Target = namedtuple("Target", "name files uses os_headers")

_BELOW_SFX = ["ops", "ahead", "plan", "format", "engine", "names", "messages", "platform"]
_BELOW_DRIVER = ["sfx"] + _BELOW_SFX

TARGETS = [
    Target("platform", ["platform/*"], [], os_headers=True),
    Target("messages", ["core/records.*", "core/texts.*", "core/messages.*", "core/reporter.*", "core/file_state.*"],
           ["platform"], os_headers=False),
    Target("names", ["core/names.*", "core/name_pattern.*", "core/pattern_table.*"], ["messages", "platform"],
           os_headers=False),
    Target("engine", ["engine/*"], ["messages", "platform"], os_headers=False),
    Target("format", ["format/*"], ["engine", "names", "messages", "platform"], os_headers=False),
    # What the commands will do, decided once: the files collected, the merge of an update, the
    # members a reading command takes.
    Target("plan", ["plan/*"], ["format", "engine", "names", "messages", "platform"], os_headers=False),
    # The helper threads that carry out the plan's coding steps ahead of the main thread.
    Target("ahead", ["ahead/*"], ["plan", "format", "engine", "names", "messages", "platform"],
           os_headers=False),
    Target("ops", ["ops/*"], ["ahead", "plan", "format", "engine", "names", "messages", "platform"],
           os_headers=False),
    Target("sfx", ["sfx/*"], _BELOW_SFX, os_headers=False),
    # The library's C interface, include/zrv.h among its files.
    Target("api", ["api/*", "include/*"], _BELOW_DRIVER, os_headers=False),
    Target("viewer", ["driver/viewer.*"], _BELOW_DRIVER, os_headers=False),
    Target("entry", ["driver/*"], ["viewer"] + _BELOW_DRIVER, os_headers=False),
    # Not a layer of the program: the benchmark, run by hand. It drives the engine directly and
    # starts the peer tools itself, reading their memory use, hence the OS headers.
    Target("bench", ["bench/*"], ["engine", "messages", "platform"], os_headers=True),
]

# Files that a target may not reach, by any chain of includes, although it may use their target:
# the engine knows no command line and no files of the run; what it needs of them comes in its
# coder context.
BARRED = {"engine": ["core/records.h", "core/file_state.h"]}

# Executables count as the target their main belongs to.
PROGRAMS = {"zrv": "entry", "zrv-bench": "bench", "zrv_shared": "api", "zrv_static": "api"}

# Folders at the top of the tree that hold no program files: the tests (they may use every layer)
# and build trees.
NOT_PROGRAM = ["tests", "build", "build-*"]

# A header in angle brackets belongs to the standard library when it is a C++ header (a bare name
# such as <cstdio>) or one of ISO C's own; every other one (<unistd.h>, <sys/stat.h>, ...) is an OS
# header. Signals are the host's business too, whatever the standard says.
ISO_C_HEADERS = {
    "assert.h", "complex.h", "ctype.h", "errno.h", "fenv.h", "float.h", "inttypes.h", "iso646.h",
    "limits.h", "locale.h", "math.h", "setjmp.h", "stdalign.h", "stdarg.h", "stdatomic.h",
    "stdbool.h", "stddef.h", "stdint.h", "stdio.h", "stdlib.h", "stdnoreturn.h", "string.h",
    "tgmath.h", "threads.h", "time.h", "uchar.h", "wchar.h", "wctype.h",
}
OS_ALWAYS = {"csignal", "signal.h"}
