#!/usr/bin/env python3
"""Runs one command-line case of zrv in a fresh temporary directory.

A case is a folder:
  cmd        the arguments, split like a shell would (shlex)
  env        optional KEY=VALUE lines added to the environment
  stdin      optional bytes fed to standard input (default: none)
  setup/     optional files copied into the directory first
  setup.sh   optional script run in the directory first ($ZRV is the program)
  stdout     optional expected standard output
  stderr     optional expected standard error
  exit       expected exit code
  check.sh   optional script run in the directory afterwards; it must exit 0
  locale     optional locale name (default C); under C the expected texts, written here in
             UTF-8, are compared as their CP866 bytes, under a UTF-8 locale as they stand
  user       optional "nobody": zrv runs as an ordinary user, whom permissions bind (root is
             not bound by them); run by root, the directory is handed to the nobody user after
             setup and zrv runs through setpriv, and the case is skipped (exit code 77) where
             that cannot be done; check.sh runs as the caller
"""
import os
import shlex
import shutil
import subprocess
import sys

NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
SKIPPED = 77

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import zrvtest  # noqa: E402


def expected(case, name, utf8):
    path = os.path.join(case, name)
    if not os.path.exists(path):
        return None
    text = open(path, "rb").read().decode("utf-8")
    return text.encode("utf-8") if utf8 else text.encode("cp866")


def show(data):
    return data.decode("cp866", "replace")


def as_ordinary_user(zrv, work):
    """The command prefix that runs zrv in work as an ordinary user: none when the caller is
    one, else setpriv as nobody, who is given work; None when nobody cannot run zrv there."""
    if os.geteuid() != 0:
        return []
    for root, folders, files in os.walk(work):
        for name in [root] + [os.path.join(root, entry) for entry in folders + files]:
            os.lchown(name, 65534, 65534)
    try:
        probe = subprocess.run(NOBODY + ["sh", "-c", 'test -x "$0" && test -w "$1"', zrv, work],
                               capture_output=True)
    except OSError:
        return None
    return NOBODY if probe.returncode == 0 else None


def main():
    zrv, case = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    read = lambda name: open(os.path.join(case, name), encoding="utf-8").read()
    locale = read("locale").strip() if os.path.exists(os.path.join(case, "locale")) else "C"
    utf8 = "UTF-8" in locale.upper() or "UTF8" in locale.upper()
    extra = {"LC_ALL": locale, "ZRV": zrv}
    if os.path.exists(os.path.join(case, "env")):
        for line in read("env").splitlines():
            if "=" in line:
                key, value = line.split("=", 1)
                extra[key] = value
    env = zrvtest.clean_env(extra)
    with zrvtest.scratch("zrv-cli-") as work:
        if os.path.isdir(os.path.join(case, "setup")):
            shutil.copytree(os.path.join(case, "setup"), work, dirs_exist_ok=True)
        if os.path.exists(os.path.join(case, "setup.sh")):
            subprocess.run(["sh", os.path.join(case, "setup.sh")], cwd=work, env=env, check=True)
        args = shlex.split(read("cmd"))
        prefix = []
        if os.path.exists(os.path.join(case, "user")):
            prefix = as_ordinary_user(zrv, work)
            if prefix is None:
                print(f"case {os.path.basename(case)}: skipped, zrv cannot run as the nobody user here")
                sys.exit(SKIPPED)
        stdin = open(os.path.join(case, "stdin"), "rb").read() if os.path.exists(os.path.join(case, "stdin")) else b""
        command = prefix + [zrv] + args
        run = zrvtest.run(command[0], command[1:], work, stdin=stdin, env=extra)
        failures = []
        want_exit = int(read("exit").strip())
        if run.returncode != want_exit:
            failures.append(f"exit code {run.returncode}, expected {want_exit}")
        for name, got in (("stdout", run.stdout), ("stderr", run.stderr)):
            want = expected(case, name, utf8)
            if want is not None and got != want:
                failures.append(f"{name} differs\n--- expected\n{show(want)!r}\n--- got\n{show(got)!r}")
        if os.path.exists(os.path.join(case, "check.sh")):
            check = subprocess.run(["sh", os.path.join(case, "check.sh")], cwd=work, env=env,
                                   capture_output=True, text=True)
            if check.returncode != 0:
                failures.append("check.sh failed:\n" + check.stdout + check.stderr)
        # What the case closed to its user is opened again, so that it can be removed.
        subprocess.run(["chmod", "-R", "u+rwX", work], capture_output=True)
        if failures:
            print(f"case {os.path.basename(case)}:\n" + "\n".join(failures))
            sys.exit(1)


if __name__ == "__main__":
    main()
