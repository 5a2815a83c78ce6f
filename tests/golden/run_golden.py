#!/usr/bin/env python3
"""Runs the mxarc binary on one golden case and compares its output.

Usage: run_golden.py --binary PATH [--docs-host HOST]
                      [--server PATH --port N] [--port-lock FILE]
                      [--windows [--emulator WORD]...] CASE_DIR

See README.md in this folder for the layout of a case. With
MXARC_UPDATE_GOLDEN=1 in the environment the expectations are rewritten
from the actual run instead of compared.
"""

import argparse
import re
import difflib
import os
import shutil
import subprocess
import sys
import tempfile
import time

CWD_MARK = b"$CWD"
DOCS_MARK = b"$DOCS_HOST"

# Variables passed through so sanitizer builds keep their settings.
PASSED_THROUGH = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")


def parse_escaped_line(line, where):
    """Turns one line of an args file into the bytes of one argument."""
    out = bytearray()
    i = 0
    while i < len(line):
        c = line[i]
        if c != 0x5C:  # backslash
            out.append(c)
            i += 1
            continue
        if i + 1 >= len(line):
            raise ValueError(f"{where}: backslash at the end of the line")
        e = line[i + 1]
        if e == ord("n"):
            out.append(0x0A)
            i += 2
        elif e == ord("t"):
            out.append(0x09)
            i += 2
        elif e == ord("r"):
            out.append(0x0D)
            i += 2
        elif e == 0x5C:
            out.append(0x5C)
            i += 2
        elif e == ord("x"):
            digits = line[i + 2:i + 4]
            if len(digits) != 2:
                raise ValueError(f"{where}: \\x needs two hex digits")
            out.append(int(digits, 16))
            i += 4
        else:
            raise ValueError(f"{where}: unknown escape \\{chr(e)}")
    return bytes(out)


def read_args(path):
    """One argument per line; an empty line is an empty argument."""
    with open(path, "rb") as f:
        data = f.read()
    if not data:
        return []
    if not data.endswith(b"\n"):
        raise ValueError(f"{path}: the last line must end with a line feed")
    lines = data[:-1].split(b"\n")
    return [parse_escaped_line(line, f"{path}:{n + 1}")
            for n, line in enumerate(lines)]


def read_optional(path, default=b""):
    if not os.path.exists(path):
        return default
    with open(path, "rb") as f:
        return f.read()


def read_env(path):
    env = {}
    for line in read_optional(path).decode("utf-8").splitlines():
        if not line:
            continue
        name, _, value = line.partition("=")
        env[name] = value
    return env


def hold_port_lock(path):
    """Waits until no other process on this machine holds the lock file of
    the fixed test port, then takes it: an exclusive flock on `path`, made
    when missing, held until the returned descriptor is closed. Every test
    that uses the port takes it, so test runs from other build trees wait
    for the port instead of meeting on it. The descriptor is not inherited
    by the programs started here."""
    import fcntl  # POSIX only, like the runs that use the port
    try:
        fd = os.open(path, os.O_RDONLY)
    except FileNotFoundError:
        # Readable by every user, so their runs wait on it too; flock needs
        # no write access.
        fd = os.open(path, os.O_RDONLY | os.O_CREAT, 0o666)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        print(f"waiting for {path}: another test run uses the port",
              flush=True)
        fcntl.flock(fd, fcntl.LOCK_EX)
    return fd


def start_server(server, port, cwd, server_args):
    """Starts the test server in `cwd` and waits until it listens. The port
    may still be held for a moment by a server that just stopped, so a busy
    port is tried again for a few seconds."""
    record = os.path.join(cwd, "received")
    deadline = time.monotonic() + 15
    while True:
        proc = subprocess.Popen(
            [os.path.abspath(server), "--port", str(port), "--record", record,
             "--lifetime", "60"] + [a.decode() for a in server_args],
            cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE)
        line = proc.stdout.readline()
        if line.startswith(b"listening on "):
            return proc, record
        proc.kill()
        complaint = (line + proc.stderr.read()).decode(errors="replace")
        proc.wait()
        if "in use" not in complaint or time.monotonic() > deadline:
            raise RuntimeError("test server did not start: " + complaint)
        time.sleep(0.5)


def received_requests(record):
    """The request lines and the X- headers the server received."""
    kept = []
    for line in read_optional(record).split(b"\n"):
        line = line.rstrip(b"\r")
        if line.startswith(b"GET ") or line.startswith(b"X-") or \
                line.startswith(b"x-"):
            kept.append(line + b"\n")
    return b"".join(kept)


def windows_expectation(name, data):
    """The Linux expectation as the Windows program prints it.

    Windows starts a program by its full path, so the program calls itself
    mxarc.exe: on the error leader (and the indent of the lines after it) and
    in the help screens; and paths below the case's folder, written
    unquoted, separate with backslashes. Everything else that differs on
    Windows is written out in the case's NAME.windows file instead.
    """
    leader, wide_leader = b"mxarc: error: ", b"mxarc.exe: error: "
    if name in ("stdout", "stderr"):
        # Paths in the case's folder separate with backslashes.
        data = re.sub(rb"\$CWD(/[A-Za-z0-9._~/-]*)",
                      lambda m: b"$CWD" + m.group(1).replace(b"/", b"\\"),
                      data)
    if name == "stderr":
        lines = data.split(b"\n")
        for i, line in enumerate(lines):
            if line.startswith(leader):
                lines[i] = wide_leader + line[len(leader):]
            elif line.startswith(b" " * len(leader)):
                lines[i] = b" " * len(wide_leader) + line[len(leader):]
        return b"\n".join(lines)
    if name == "stdout":
        data = data.replace(b"Usage: mxarc ", b"Usage: mxarc.exe ")
        return data.replace(b'Run "mxarc ', b'Run "mxarc.exe ')
    return data


def show(data):
    return data.decode("utf-8", "backslashreplace").splitlines(keepends=True)


def compare(name, expected, actual):
    if expected == actual:
        return True
    sys.stdout.write(f"--- {name} differs (expected, then actual); "
                     "bytes shown with escapes for invalid UTF-8:\n")
    for line in difflib.unified_diff(show(expected), show(actual),
                                     "expected/" + name, "actual/" + name):
        sys.stdout.write(line if line.endswith("\n") else line + "\\ no LF\n")
    sys.stdout.write(f"raw expected: {expected!r}\nraw actual:   {actual!r}\n")
    return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--docs-host", default="")
    parser.add_argument("--server", default="")
    parser.add_argument("--port", type=int, default=0)
    # Held from before the server starts (or, for a case without a server,
    # before the program runs) until the server has stopped.
    parser.add_argument("--port-lock", default="")
    # The Windows build, run through an emulator (Wine): the expectations are
    # the Linux ones as windows_expectation() maps them, or a case's
    # stdout.windows, stderr.windows and status.windows; a case with a
    # skip.windows file (saying why) does not run there.
    parser.add_argument("--windows", action="store_true")
    parser.add_argument("--emulator", action="append", default=[])
    parser.add_argument("case")
    options = parser.parse_args()
    case = os.path.abspath(options.case)
    if options.windows and os.path.exists(os.path.join(case, "skip.windows")):
        print("skipped on Windows: " + read_optional(
            os.path.join(case, "skip.windows")).decode().strip())
        return 0

    args = read_args(os.path.join(case, "args"))
    argv0 = read_optional(os.path.join(case, "argv0"), b"mxarc\n")
    argv0 = argv0[:-1] if argv0.endswith(b"\n") else argv0
    redirect = read_optional(os.path.join(case, "redirect_stdout")).strip()

    port_lock = None
    if options.port_lock:
        port_lock = hold_port_lock(options.port_lock)
    with tempfile.TemporaryDirectory(prefix="mxarc-golden-") as tmp:
        cwd = os.path.join(os.path.realpath(tmp), "case")
        shutil.copytree(case, cwd)
        home = os.path.join(cwd, "home")
        os.makedirs(home, exist_ok=True)
        env = {"HOME": home, "LANG": "C", "LC_ALL": "C", "LC_CTYPE": "C"}
        # Wine sees the root as drive Z:, and hands the arguments over as
        # UTF-8 only in a UTF-8 locale. (It sets USERPROFILE from its prefix
        # whatever the environment says, so `home/` means nothing there.)
        windows_cwd = b"Z:" + cwd.encode().replace(b"/", b"\\")
        if options.windows:
            env.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                        "LC_CTYPE": "C.UTF-8"})
        for name in PASSED_THROUGH:
            if name in os.environ:
                env[name] = os.environ[name]
        env.update(read_env(os.path.join(case, "env")))

        # A case with a `server` file runs against the local test server,
        # started with the file's arguments; a `requests` file then holds
        # the request lines and X- headers it must have received.
        server_proc = None
        record = None
        server_args_path = os.path.join(case, "server")
        if os.path.exists(server_args_path):
            if not options.server:
                raise RuntimeError("this case needs --server and --port")
            server_proc, record = start_server(
                options.server, options.port, cwd,
                read_args(server_args_path))

        stdout_target = subprocess.PIPE
        sink = None
        if redirect:
            sink = open(redirect, "wb")
            stdout_target = sink
        try:
            command = [argv0] + args
            executable = os.path.abspath(options.binary)
            if options.emulator:
                # The program's name comes from its full path then.
                command = options.emulator + [executable] + args
                executable = None
            run = subprocess.run(command, executable=executable,
                                 cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                 stdout=stdout_target, stderr=subprocess.PIPE,
                                 timeout=60)
        finally:
            if sink is not None:
                sink.close()
            if server_proc is not None:
                server_proc.terminate()
                server_proc.wait(timeout=10)
        received = received_requests(record) if record else None
    if port_lock is not None:
        os.close(port_lock)

    def mark(data):
        data = data.replace(cwd.encode(), CWD_MARK)
        if options.windows:
            # Also in %q form, with every backslash doubled.
            data = data.replace(windows_cwd.replace(b"\\", b"\\\\"), CWD_MARK)
            data = data.replace(windows_cwd, CWD_MARK)
        # Connection errors carry how long the attempt took.
        data = re.sub(rb"after \d+ ms", b"after N ms", data)
        if options.docs_host:
            data = data.replace(options.docs_host.encode(), DOCS_MARK)
        return data

    actual = {
        "stdout": mark(run.stdout or b""),
        "stderr": mark(run.stderr),
        "status": f"{run.returncode}\n".encode(),
    }
    if received is not None:
        actual["requests"] = received

    def expectation(name):
        if options.windows:
            specific = read_optional(os.path.join(case, name + ".windows"),
                                     None)
            if specific is not None:
                return name + ".windows", specific
            linux = read_optional(os.path.join(case, name), None)
            if linux is not None:
                linux = windows_expectation(name, linux)
            return name, linux
        return name, read_optional(os.path.join(case, name), None)

    if os.environ.get("MXARC_UPDATE_GOLDEN") == "1":
        for name, data in actual.items():
            file_name = name
            if options.windows:
                # Only what the mapped Linux expectation does not cover.
                file_name = name + ".windows"
                if expectation(name) == (name, data):
                    continue
            with open(os.path.join(case, file_name), "wb") as f:
                f.write(data)
        print(f"updated {case}")
        return 0

    ok = True
    for name, data in actual.items():
        file_name, expected = expectation(name)
        if expected is None:
            print(f"missing expectation file {file_name}")
            ok = False
            continue
        ok = compare(file_name, expected, data) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
