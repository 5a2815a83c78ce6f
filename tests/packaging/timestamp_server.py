"""A time-stamping service for the signing test: answers RFC 3161 requests,
sent by HTTP POST, with `openssl ts -reply`, on the loopback only.

Usage:
  timestamp_server.py CONFIG MAX_REQUESTS

CONFIG is the openssl configuration of the service (its [tsa] section names
the certificate, key and serial file). Prints the port it listens on, on
127.0.0.1, then ends after MAX_REQUESTS requests, or after 120 seconds
without one.
"""

import http.server
import os
import subprocess
import sys
import tempfile


def handler(config):
    class TimeStamp(http.server.BaseHTTPRequestHandler):
        def do_POST(self):  # noqa: N802 (the name http.server calls)
            size = int(self.headers.get("Content-Length", "0"))
            request = self.rfile.read(size)
            with tempfile.TemporaryDirectory() as folder:
                query = os.path.join(folder, "query.tsq")
                reply = os.path.join(folder, "reply.tsr")
                with open(query, "wb") as f:
                    f.write(request)
                done = subprocess.run(
                    ["openssl", "ts", "-reply", "-config", config,
                     "-queryfile", query, "-out", reply],
                    capture_output=True, check=False)
                if done.returncode != 0:
                    sys.stderr.write(done.stderr.decode(errors="replace"))
                    self.send_error(400)
                    return
                with open(reply, "rb") as f:
                    answer = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)

        def log_message(self, *args):
            pass

    return TimeStamp


class Server(http.server.HTTPServer):
    timeout = 120
    idle = False

    def handle_timeout(self):
        self.idle = True


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    server = Server(("127.0.0.1", 0), handler(argv[1]))
    print(server.server_address[1], flush=True)
    for _ in range(int(argv[2])):
        server.handle_request()
        if server.idle:
            break
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
