#!/usr/bin/env python3
"""Command s end to end: the three forms of a self-extracting file, the COM/EXE threshold,
the EXE header and patch fields as they stand in the file, the key word, the names, what is
left out and what is refused, and every file made read back by zrv l.

Usage: forms.py ZRV"""
import contextlib
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dos"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from dosrun import header, stored  # noqa: E402
import zrvtest  # noqa: E402

ZRV = os.path.abspath(sys.argv[1])
problems = []
passed = 0


def cp(text):
    return text.encode("cp866")


def zrv(work, *args, keys=b""):
    return zrvtest.run(ZRV, args, work, stdin=keys)


def check(what, got, want):
    global passed
    if got == want:
        passed += 1
    else:
        problems.append(f"{what}:\n  expected {want!r}\n  got      {got!r}")


@contextlib.contextmanager
def fresh(archive):
    """A folder of its own holding ARC.ZRV with the members given."""
    with zrvtest.scratch("zrv-sfx-") as work:
        zrvtest.put(work, "ARC.ZRV", archive + b"\0")
        yield work


def lists(work, name, count):
    """zrv l finds the first header behind the stub and sees every member."""
    r = zrv(work, "l", name)
    check(f"zrv l {name} exit code", r.returncode, 0)
    check(f"zrv l {name} count", cp("   %3d files" % count) in r.stdout, True)


def small_stub_length():
    with fresh(stored(b"E.TXT", b"")) as work:
        zrv(work, "s", "ARC")
        size = len(zrvtest.read(work, "ARC.COM")) - (24 + 5 + 1)
    return size


def threshold():
    """T = stub + members: 65152 still a COM file, 65153 an EXE file with the small stub."""
    stub = small_stub_length()
    for total, form in ((65152, "COM"), (65153, "EXE")):
        data = bytes(i % 251 for i in range(total - stub - (24 + 7) - 1))
        with fresh(stored(b"BIG.BIN", data)) as work:
            r = zrv(work, "s", "ARC")
            check(f"T={total} exit code", r.returncode, 0)
            made = zrvtest.read(work, "ARC." + form)
            check(f"T={total} form", made is not None, True)
            if made:
                at = 34 if form == "EXE" else 2
                check(f"T={total} imageParagraphs", struct.unpack_from("<H", made, at)[0], (total + 271) // 16)
                if form == "EXE":
                    size = 32 + total
                    check("small EXE header", struct.unpack_from("<5H", made, 2),
                          (size % 512, (size + 511) // 512, 0, 2, struct.unpack_from("<H", made, 10)[0]))
                    check("small EXE size", len(made), 32 + total)
                else:
                    check("COM size", len(made), total)
                lists(work, "ARC." + form, 1)


def small_names_and_skips():
    members = (stored(b"SUB\\DIR\\FILE.TXT", b"abc") + stored(b"PLAIN.TXT", b"p")
               + header(b"LZ5.TXT", b"-lz5-", 2, 1, 0) + b"\x01A")
    with fresh(members) as work:
        r = zrv(work, "s", "ARC")
        check("names output", r.stdout, cp("\nДелаем Sfx из архива    : 'ARC.ZRV'\nПреобразуем'SUB\\DIR\\FILE.TXT' \n"
                                           "Преобразуем'PLAIN.TXT' \nПреобразуем'LZ5.TXT' (not supported) пропущен\n"
                                           "\nСоздан  : 'ARC.COM'\n"))
        made = zrvtest.read(work, "ARC.COM")
        section = made[len(made) - (len(stored(b"FILE.TXT", b"abc")) + len(stored(b"PLAIN.TXT", b"p")) + 1):]
        check("cut names", section, stored(b"FILE.TXT", b"abc") + stored(b"PLAIN.TXT", b"p") + b"\0")
        check("files left", sorted(os.listdir(work)), ["ARC.COM", "ARC.ZRV"])
        lists(work, "ARC.COM", 2)

    with fresh(header(b"A.TXT", b"-lz5-", 2, 1, 0) + b"\x01A" + header(b"B.TXT", b"-lz4-", 1, 1, 0) + b"B") as work:
        r = zrv(work, "s", "ARC")
        check("nothing to convert: exit code", r.returncode, 0)
        check("nothing to convert: no file", sorted(os.listdir(work)), ["ARC.ZRV"])
        check("nothing to convert: no Создан", cp("Создан") in r.stdout, False)


def large_form():
    members = stored(b"SUB\\F.TXT", b"abc") + stored(b"G.TXT", b"g")
    for args, keyword in ((["-x"], b""), (["-x", "-kSECRET"], b"SECRET"), (["-r"], b"")):
        with fresh(members) as work:
            r = zrv(work, "s", *args, "ARC")
            check(f"large {args} exit code", r.returncode, 0)
            made = zrvtest.read(work, "ARC.EXE")
            stub = len(made) - len(members) - 1 - len(keyword) - 1 - 32
            size = 32 + stub
            check(f"large {args} pages", struct.unpack_from("<2H", made, 2), (size % 512, (size + 511) // 512))
            check(f"large {args} own name", made[32 + 0x34:32 + 0x41], b"ARC.EXE     \0")
            check(f"large {args} key word", made[size:size + len(keyword) + 1], keyword + b"\0")
            check(f"large {args} members unchanged", made[size + len(keyword) + 1:], members + b"\0")
            lists(work, "ARC.EXE", 2)


def large_stub_length():
    with fresh(stored(b"E.TXT", b"")) as work:
        zrv(work, "s", "-x", "ARC")
        size = len(zrvtest.read(work, "ARC.EXE")) - 32 - 1 - (24 + 5 + 1)
    return size


def refusals():
    """The longest key word leaves the first header at offset 2040, where zrv l still finds it;
    one character more is refused."""
    longest = 2040 - 32 - large_stub_length() - 1
    with fresh(stored(b"A.TXT", b"a")) as work:
        r = zrv(work, "s", "-x", "-k" + "K" * longest, "ARC")
        check("longest key word: exit code", r.returncode, 0)
        lists(work, "ARC.EXE", 1)

    with fresh(stored(b"A.TXT", b"a")) as work:
        r = zrv(work, "s", "-x", "-k" + "K" * (longest + 1), "ARC")
        check("key word too long: exit code", r.returncode, 2)
        check("key word too long: message", cp("Ключевое слово длиннее %d байт" % longest) in r.stderr, True)
        check("key word too long: nothing left", sorted(os.listdir(work)), ["ARC.ZRV"])


def with_extra_bytes(member, extra):
    """A stored member whose header carries bytes behind its CRC field."""
    size = member[0]
    body = member[2:2 + size] + extra
    return bytes([len(body), sum(body) & 0xFF]) + body + member[2 + size:]


def members_stubs_cannot_extract():
    """A member that a stub could write only under another name, or not at all, makes no file:
    exit code 2, the member named, nothing left behind."""
    rows = [([], b"SUB\\ADDUSER.CONF", b"SUB\\ADDUSER.CONF"),  # the cut name's extension is too long
            ([], b"A/B.TXT", b"A/B.TXT"),                       # a slash does not cut, and DOS splits there
            ([], b"C:F.TXT", b"C:F.TXT"),
            ([], b"A.B.C", b"A.B.C"),
            (["-x"], b"DOC\\BASE-PASSWD\\USERS.TXT", b"DOC\\BASE-PASSWD\\USERS.TXT"),
            (["-x"], b"ADDUSER.LOCAL.CONF", b"ADDUSER.LOCAL.CONF")]
    for args, name, shown in rows:
        with fresh(stored(b"GOOD.TXT", b"g") + stored(name, b"n")) as work:
            r = zrv(work, "s", *args, "ARC")
            check(f"{name} {args}: exit code", r.returncode, 2)
            check(f"{name} {args}: message", cp("Sfx не извлечет файл под этим именем (в DOS имена 8.3) : '")
                  + shown + b"'" in r.stderr, True)
            check(f"{name} {args}: nothing left", sorted(os.listdir(work)), ["ARC.ZRV"])
    # A header longer than the small stub's buffer, with a name it takes.
    with fresh(with_extra_bytes(stored(b"ABCDEFGH.TXT", b"n"), b"XY")) as work:
        check("extra header bytes: small form exit code", zrv(work, "s", "ARC").returncode, 2)
        check("extra header bytes: large form exit code", zrv(work, "s", "-x", "ARC").returncode, 0)
    # The names just within the rules.
    with fresh(stored(b"SUB\\ABCDEFGH.TXT", b"a") + stored(b"!", b"b") + stored(b"SUB\\..\\A.B", b"c")) as work:
        check("widest names: small form", zrv(work, "s", "ARC").returncode, 0)
        check("widest names: large form", zrv(work, "s", "-x", "ARC").returncode, 0)


def too_large_for_the_small_form():
    """The small form must fit into DOS memory whole; the large form takes any size."""
    with fresh(stored(b"BIG.BIN", bytes(i % 251 for i in range(700000)))) as work:
        r = zrv(work, "s", "ARC")
        check("700 KB small form: exit code", r.returncode, 2)
        check("700 KB small form: message", cp("Для малой Sfx архив велик: не войдет в память DOS, нужен ключ x : 'ARC.ZRV'")
              in r.stderr, True)
        check("700 KB small form: nothing left", sorted(os.listdir(work)), ["ARC.ZRV"])
        check("700 KB large form: exit code", zrv(work, "s", "-x", "ARC").returncode, 0)
        lists(work, "ARC.EXE", 1)


def overwrite():
    with fresh(stored(b"A.TXT", b"a")) as work:
        zrvtest.put(work, "ARC.COM", b"old")
        r = zrv(work, "s", "ARC", keys=b"n")
        check("answer N: exit code", r.returncode, 0)
        check("answer N: question", r.stderr.endswith(cp("'ARC.COM' : Уже существует. Переписать?[Y/N] N\n\n")), True)
        check("answer N: old file kept", zrvtest.read(work, "ARC.COM"), b"old")
        check("answer N: no temporary file", sorted(os.listdir(work)), ["ARC.COM", "ARC.ZRV"])
        r = zrv(work, "s", "ARC", keys=b"y")
        first = zrvtest.read(work, "ARC.COM")
        os.unlink(os.path.join(work, "ARC.ZRV"))
        # Rebuilt from itself: same name, same bytes.
        r = zrv(work, "s", "ARC.COM", keys=b"y")
        check("rebuild from itself: exit code", r.returncode, 0)
        check("rebuild from itself: same bytes", zrvtest.read(work, "ARC.COM"), first)
        check("rebuild: files left", sorted(os.listdir(work)), ["ARC.COM"])


for test in (threshold, small_names_and_skips, large_form, refusals, members_stubs_cannot_extract,
             too_large_for_the_small_form, overwrite):
    test()
for p in problems:
    print("FAIL " + p)
print(f"{passed} passed, {len(problems)} failed")
sys.exit(1 if problems else 0)
