"""The Debian package of this build: made by cpack with the build's CPack set-up, unpacked into
a scratch root with dpkg -x. It holds the program, the compressed manual page, the completion,
the changelog and the copyright file and nothing else, declares its package, version (whose git
part begins with the commit count, so that later builds sort higher), maintainer (the build's
setting) and library dependencies, and the program in it runs. Made with a maintainer address
given, as a package that is passed on is made, lintian finds neither an error nor a warning in
it (when lintian is installed).

cpack's own install step builds the tree again first (its preinstall target), which a test must
not do beside tests running the programs it could relink: the files are installed with
`cmake --install --strip` (as cpack's own step strips them) into a staging root, which cpack
packs as an installed directory.

Usage: deb.py CMAKE CPACK BUILD-DIRECTORY"""
import glob
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import zrvtest  # noqa: E402

FILES = {"./usr/bin/zrv", "./usr/share/man/man1/zrv.1.gz", "./usr/share/bash-completion/completions/zrv",
         "./usr/share/doc/zrv/changelog.gz", "./usr/share/doc/zrv/copyright"}
GIVEN_MAINTAINER = "zrv developers <zrv@example.org>"


def run(*command):
    done = subprocess.run(command, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise SystemExit(f"{' '.join(command)}: exit code {done.returncode}\n{done.stdout}{done.stderr}")
    return done.stdout


def configured_maintainer(build):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            if line.startswith("ZRV_MAINTAINER:"):
                return line.rstrip("\n").split("=", 1)[1]
    raise SystemExit("no ZRV_MAINTAINER in the build's cache")


def package(cpack, build, stage, out, *settings):
    """The .deb that cpack makes of the staged files into out, with settings (-D NAME=VALUE)."""
    defines = [word for setting in settings for word in ("-D", setting)]
    run(cpack, "--config", os.path.join(build, "CPackConfig.cmake"), "-G", "DEB", "-B", out,
        "-D", "CPACK_INSTALL_CMAKE_PROJECTS=", "-D", f"CPACK_INSTALLED_DIRECTORIES={stage};.", *defines)
    packages = glob.glob(os.path.join(out, "*.deb"))
    if len(packages) != 1:
        raise SystemExit(f"cpack made {packages}")
    return packages[0]


def main():
    cmake, cpack, build = sys.argv[1:4]
    failures = []
    with zrvtest.scratch("zrv-package-") as work:
        stage = os.path.join(work, "stage")
        run(cmake, "--install", build, "--strip", "--prefix", os.path.join(stage, "usr"))
        deb = package(cpack, build, stage, os.path.join(work, "out"))

        fields = dict(line.split(": ", 1) for line in run("dpkg-deb", "-f", deb, "Package", "Version",
                                                          "Maintainer", "Depends").splitlines())
        depends = {entry.split()[0] for entry in fields.get("Depends", "").split(", ") if entry}
        if fields.get("Package") != "zrv":
            failures.append(f"package name {fields.get('Package')!r}")
        if not re.fullmatch(r"1\.14(\+git\d+\.[0-9A-Za-z.+~]+)?", fields.get("Version", "")):
            failures.append(f"version {fields.get('Version')!r} is not 1.14 with a commit count")
        if fields.get("Maintainer") != configured_maintainer(build):
            failures.append(f"maintainer {fields.get('Maintainer')!r}, not the build's setting")
        # The C++ runtime is linked into the program: the C library is all it needs.
        if "libc6" not in depends:
            failures.append(f"dependencies {fields.get('Depends')!r} lack libc6")

        listed = {line.split()[-1] for line in run("dpkg-deb", "-c", deb).splitlines() if line.startswith("-")}
        if listed != FILES:
            failures.append(f"files {sorted(listed)}, wanted {sorted(FILES)}")

        root = os.path.join(work, "root")
        run("dpkg", "-x", deb, root)
        version = zrvtest.run(os.path.join(root, "usr", "bin", "zrv"), ["--version"], work)
        if version.returncode != 0 or not version.stdout.startswith(b"zrv 1.14"):
            failures.append(f"zrv --version: exit code {version.returncode}, {version.stdout!r}")

        if shutil.which("lintian"):
            given = package(cpack, build, stage, os.path.join(work, "given"),
                            f"CPACK_PACKAGE_CONTACT={GIVEN_MAINTAINER}")
            lint = subprocess.run(["lintian", given], capture_output=True, text=True, timeout=120)
            found = [line for line in lint.stdout.splitlines() if line.startswith(("E:", "W:"))]
            if found or lint.returncode != 0:
                failures.append(f"lintian (exit code {lint.returncode}):\n" + "\n".join(found) + lint.stderr)
        else:
            print("lintian is not installed: the package is not linted")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
