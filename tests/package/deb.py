"""The Debian package of this build: made by cpack with the build's CPack set-up, unpacked into
a scratch root with dpkg -x. It holds the program, the manual page and the completion and
nothing else, declares its package, version and library dependencies, and the program in it runs.

cpack's own install step builds the tree again first (its preinstall target), which a test must
not do beside tests running the programs it could relink: the files are installed with
`cmake --install` into a staging root, which cpack packs as an installed directory.

Usage: deb.py CMAKE CPACK BUILD-DIRECTORY"""
import glob
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import zrvtest  # noqa: E402

FILES = {"./usr/bin/zrv", "./usr/share/man/man1/zrv.1", "./usr/share/bash-completion/completions/zrv"}


def run(*command):
    done = subprocess.run(command, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise SystemExit(f"{' '.join(command)}: exit code {done.returncode}\n{done.stdout}{done.stderr}")
    return done.stdout


def main():
    cmake, cpack, build = sys.argv[1:4]
    failures = []
    with zrvtest.scratch("zrv-package-") as work:
        stage = os.path.join(work, "stage")
        run(cmake, "--install", build, "--prefix", os.path.join(stage, "usr"))
        run(cpack, "--config", os.path.join(build, "CPackConfig.cmake"), "-G", "DEB", "-B", os.path.join(work, "out"),
            "-D", "CPACK_INSTALL_CMAKE_PROJECTS=", "-D", f"CPACK_INSTALLED_DIRECTORIES={stage};.")
        packages = glob.glob(os.path.join(work, "out", "*.deb"))
        if len(packages) != 1:
            raise SystemExit(f"cpack made {packages}")
        package = packages[0]

        fields = dict(line.split(": ", 1) for line in run("dpkg-deb", "-f", package, "Package", "Version",
                                                          "Depends").splitlines())
        depends = {entry.split()[0] for entry in fields.get("Depends", "").split(", ") if entry}
        if fields.get("Package") != "zrv":
            failures.append(f"package name {fields.get('Package')!r}")
        if not fields.get("Version", "").startswith("1.14"):
            failures.append(f"version {fields.get('Version')!r} does not begin with 1.14")
        # The C++ runtime is linked into the program: the C library is all it needs.
        if "libc6" not in depends:
            failures.append(f"dependencies {fields.get('Depends')!r} lack libc6")

        listed = {line.split()[-1] for line in run("dpkg-deb", "-c", package).splitlines() if line.startswith("-")}
        if listed != FILES:
            failures.append(f"files {sorted(listed)}, wanted {sorted(FILES)}")

        root = os.path.join(work, "root")
        run("dpkg", "-x", package, root)
        version = zrvtest.run(os.path.join(root, "usr", "bin", "zrv"), ["--version"], work)
        if version.returncode != 0 or not version.stdout.startswith(b"zrv 1.14"):
            failures.append(f"zrv --version: exit code {version.returncode}, {version.stdout!r}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
