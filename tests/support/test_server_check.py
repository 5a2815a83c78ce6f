#!/usr/bin/env python3
"""Checks the standalone mxarc_test_server the way end-to-end tests use it.

usage: test_server_check.py PATH-TO-mxarc_test_server CERTS-DIR
"""

import http.client
import os
import ssl
import subprocess
import sys
import tempfile
import time

SERVER, CERTS = sys.argv[1], sys.argv[2]
failures = []


def check(what, expected, got):
    if expected != got:
        failures.append(f"{what}:\n  expected {expected!r}\n  got      {got!r}")


def start(*args):
    process = subprocess.Popen(
        [SERVER, "--port", "0", "--lifetime", "20", *args],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    prefix = "listening on 127.0.0.1:"
    if not line.startswith(prefix):
        process.kill()
        raise SystemExit(f"no start-up line: {line!r} {process.stderr.read()!r}")
    return process, int(line[len(prefix):])


def get(port, path, headers):
    context = ssl.create_default_context(cafile=os.path.join(CERTS, "ca.pem"))
    connection = http.client.HTTPSConnection("127.0.0.1", port, context=context)
    connection.putrequest("GET", path, skip_accept_encoding=True)
    for name, value in headers:
        connection.putheader(name, value)
    connection.endheaders()
    response = connection.getresponse()
    try:
        body = response.read()
    except http.client.IncompleteRead as cut:
        body = b"CUT:" + cut.partial
    result = (response.status, response.getheader("Location"), body)
    connection.close()
    return result


with tempfile.TemporaryDirectory() as folder:
    body_file = os.path.join(folder, "answer.xml")
    with open(body_file, "wb") as out:
        out.write(b"<response>\n<row><id>1</id></row>\n</response>\n")
    record = os.path.join(folder, "record.txt")

    # A redirect, a per-path answer, the record file and stopping by count.
    process, port = start(
        "--record", record, "--max-requests", "3",
        "--status", "302", "--header", "Location: https://127.0.0.1:{port}/next",
        "--body", "moved",
        "--path", "/download/next", "--body-file", body_file,
        "--path", "/cut", "--body-file", body_file, "--cut-after", "12")
    check("redirect", (302, f"https://127.0.0.1:{port}/next", b"moved"),
          get(port, "/download/", [("X-Action", "list"), ("X-Target-User", "")]))
    check("path answer",
          (200, None, b"<response>\n<row><id>1</id></row>\n</response>\n"),
          get(port, "/download/next", [("X-Auth-User", "example.com")]))
    check("cut-off body", (200, None, b"CUT:<response>\n<"),
          get(port, "/cut", []))
    check("exit status after --max-requests", 0, process.wait(timeout=10))
    with open(record, "rb") as recorded:
        check("record", (
            f"GET /download/ HTTP/1.1\nHost: 127.0.0.1:{port}\n"
            "X-Action: list\nX-Target-User: \n\n"
            f"GET /download/next HTTP/1.1\nHost: 127.0.0.1:{port}\n"
            "X-Auth-User: example.com\n\n"
            f"GET /cut HTTP/1.1\nHost: 127.0.0.1:{port}\n\n").encode(),
            recorded.read())

    # A fresh record file is emptied at start-up.
    process, port = start("--record", record, "--max-requests", "1")
    with open(record, "rb") as recorded:
        check("record emptied at start-up", b"", recorded.read())
    process.kill()
    process.wait()

    # The hostile answers: a filler header, a reset after part of the body
    # and a request that is never answered.
    process, port = start(
        "--record", record, "--filler-header", "40", "--body", "<response/>",
        "--path", "/reset", "--body-file", body_file, "--reset-after", "12",
        "--path", "/silent", "--never-answer", "yes",
        "--path", "/slow", "--body-file", body_file, "--trickle", "5,30")
    context = ssl.create_default_context(cafile=os.path.join(CERTS, "ca.pem"))
    connection = http.client.HTTPSConnection("127.0.0.1", port, context=context)
    connection.request("GET", "/download/")
    response = connection.getresponse()
    check("filler header", ("a" * 40, b"<response/>"),
          (response.getheader("X-Filler"), response.read()))
    connection.close()
    connection = http.client.HTTPSConnection("127.0.0.1", port, context=context)
    connection.request("GET", "/reset")
    response = connection.getresponse()
    try:
        got = response.read()
    except http.client.IncompleteRead as cut:
        got = cut.partial
    except (ConnectionResetError, ssl.SSLError):
        got = "reset"
    check("reset after 12 bytes", True, got in (b"<response>\n<", "reset"))
    connection.close()
    # 45 bytes in pieces of 5 after a pause of 30 ms each: nine pauses.
    started = time.monotonic()
    check("trickled body", (200, None, open(body_file, "rb").read()),
          get(port, "/slow", []))
    check("trickled body took its pauses", True,
          time.monotonic() - started >= 0.27)
    connection = http.client.HTTPSConnection("127.0.0.1", port,
                                             context=context, timeout=1)
    connection.request("GET", "/silent")
    try:
        connection.getresponse()
        check("never answered", "no answer", "an answer")
    except TimeoutError:
        pass
    connection.close()
    with open(record, "rb") as recorded:
        check("the silent request is recorded", True,
              b"GET /silent HTTP/1.1\n" in recorded.read())
    process.kill()
    process.wait()

for bad in (["--status", "abc"], ["--port"], ["--frobnicate", "1"],
            ["--never-answer", "no"], ["--reset-after", "x"],
            ["--trickle", "5"], ["--trickle", "0,10"], ["--trickle", "5,x"]):
    result = subprocess.run([SERVER, *bad], capture_output=True, text=True)
    check(f"exit status for {bad}", 2, result.returncode)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("test_server_check: all checks passed")
