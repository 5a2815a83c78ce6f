#!/usr/bin/env python3
"""The fixed test port's machine-wide lock file: while another process
holds it, the fixed-port tests and the golden runner wait for it, and once
it is free they run.

Usage: fixed_port_lock_test.py LOCK FIXED_PORT_TESTS RUNNER MXARC DOCS_HOST
                               CASE_DIR
"""

import fcntl
import os
import subprocess
import sys


def waits_for_the_lock(name, command, lock):
    """Runs `command` while this process holds `lock`: it must say that it
    waits, still be running then, and pass once the lock is let go."""
    fd = os.open(lock, os.O_RDONLY | os.O_CREAT, 0o666)
    # Another run may be using the port; then this waits its turn too.
    fcntl.flock(fd, fcntl.LOCK_EX)
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
    first = process.stdout.readline().decode(errors="replace")
    still_running = process.poll() is None
    os.close(fd)
    rest, _ = process.communicate(timeout=240)
    expected = f"waiting for {lock}: another test run uses the port\n"
    if first == expected and still_running and process.returncode == 0:
        return True
    print(f"FAIL {name}: first line {first!r}, running while locked: "
          f"{still_running}, status {process.returncode}")
    sys.stdout.write(rest.decode(errors="replace"))
    return False


def main():
    lock, fixed_port_tests, runner, mxarc, docs_host, case = sys.argv[1:]
    ok = waits_for_the_lock(
        "fixed-port tests",
        [fixed_port_tests,
         "--gtest_filter=Secrets.ThePasswordStaysOutOfArgumentErrors"],
        lock)
    ok = waits_for_the_lock(
        "golden runner",
        [sys.executable, runner, "--binary", mxarc, "--docs-host", docs_host,
         "--port-lock", lock, case],
        lock) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
