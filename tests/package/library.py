#!/usr/bin/env python3
"""libzrv as its users get it: the component "library" installed under a prefix of its own, and
programs built against it there by find_package(zrv) (the shared library from C and through
the C++ wrapper, and the static one) and by pkg-config, each reading an archive that zrv made.
The shared library exports the C interface and nothing else, under its SONAME.

Usage: library.py CMAKE BUILD ZRV"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import zrvtest  # noqa: E402

CONSUMER = """cmake_minimum_required(VERSION 3.20)
project(consumer C CXX)
find_package(zrv 1.14 REQUIRED)
add_executable(c_shared main.c)
target_link_libraries(c_shared PRIVATE zrv::zrv)
add_executable(c_static main.c)
target_link_libraries(c_static PRIVATE zrv::zrv_static)
add_executable(cpp_shared main.cpp)
target_link_libraries(cpp_shared PRIVATE zrv::zrv)
"""

# Each program prints the members' names and sizes and the bytes of the first.
MAIN_C = r"""#include <stdio.h>
#include <zrv.h>
int main(int argc, char** argv) {
    zrv_error error;
    zrv_archive* archive = zrv_open(argv[1], 0, &error);
    if (!archive) { fprintf(stderr, "%s\n", error.message); return 1; }
    for (size_t i = 0; i < zrv_member_count(archive); ++i) {
        zrv_member member;
        if (zrv_member_info(archive, i, &member, &error) != 0) return 1;
        printf("%s %u\n", member.name, (unsigned)member.original_size);
    }
    zrv_stream* stream = zrv_stream_open(archive, 0, &error);
    char bytes[4096];
    long long got;
    while ((got = zrv_stream_read(stream, bytes, sizeof bytes, &error)) > 0) fwrite(bytes, 1, (size_t)got, stdout);
    zrv_stream_close(stream);
    zrv_close(archive);
    return got < 0;
}
"""

MAIN_CPP = r"""#include <cstdio>
#include <zrv.hpp>
int main(int, char** argv) {
    zrv::Archive archive(argv[1]);
    for (std::size_t i = 0; i < archive.size(); ++i)
        std::printf("%s %u\n", archive.member(i).name, static_cast<unsigned>(archive.member(i).original_size));
    const auto bytes = archive.read(0);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}
"""


def run(*command, **options):
    return subprocess.run(command, check=True, capture_output=True, text=True, **options).stdout


def main():
    cmake, build, zrv = sys.argv[1:4]
    failures = []
    with zrvtest.scratch("zrv-library-") as work:
        prefix = os.path.join(work, "prefix")
        run(cmake, "--install", build, "--component", "library", "--prefix", prefix)
        data = "".join(f"line {k} of the first member\n" for k in range(2000))
        with open(os.path.join(work, "A.TXT"), "w") as f:
            f.write(data)
        with open(os.path.join(work, "B.TXT"), "w") as f:
            f.write("b")
        zrvtest.run(zrv, ["a", "-m", "ARC", "A.TXT", "B.TXT"], work)
        archive = os.path.join(work, "ARC.ZRV")
        wanted = f"A.TXT {len(data)}\nB.TXT 1\n" + data

        source = os.path.join(work, "consumer")
        os.mkdir(source)
        for name, text in (("CMakeLists.txt", CONSUMER), ("main.c", MAIN_C), ("main.cpp", MAIN_CPP)):
            with open(os.path.join(source, name), "w") as f:
                f.write(text)
        binary = os.path.join(source, "build")
        run(cmake, "-S", source, "-B", binary, f"-DCMAKE_PREFIX_PATH={prefix}")
        run(cmake, "--build", binary)
        programs = [os.path.join(binary, name) for name in ("c_shared", "c_static", "cpp_shared")]
        if shutil.which("pkg-config"):
            flags = run("pkg-config", "--cflags", "--libs", "zrv",
                        env={**os.environ, "PKG_CONFIG_PATH": os.path.join(prefix, "lib", "pkgconfig")}).split()
            programs.append(os.path.join(work, "c_pkg_config"))
            run("cc", os.path.join(source, "main.c"), *flags, "-o", programs[-1])
        for program in programs:
            got = subprocess.run([program, archive], capture_output=True, text=True,
                                 env={**os.environ, "LD_LIBRARY_PATH": os.path.join(prefix, "lib")})
            if got.returncode != 0 or got.stdout != wanted:
                failures.append(f"{os.path.basename(program)}: exit {got.returncode}, {got.stderr.strip()!r}")

        library = os.path.join(prefix, "lib", "libzrv.so")
        headers = run("objdump", "-p", library)
        if "SONAME" not in headers or "libzrv.so.1" not in headers:
            failures.append("libzrv.so has no SONAME libzrv.so.1")
        exported = {line.split()[-1] for line in run("nm", "-D", "--defined-only", library).splitlines()}
        strays = sorted(name for name in exported if not name.startswith("zrv_"))
        if strays:
            failures.append(f"libzrv.so exports {strays[:5]}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
