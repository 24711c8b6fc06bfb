#!/usr/bin/env python3
"""Latency of normal requests to a result server while a crowd of idle and slow-header
connections is held, then after the crowd goes. Loopback only; bounded in count and time.

The crowd comes from many loopback addresses (127.0.0.10 and up, a few connections each) so that
it is held rather than refused by the per-address limit; the normal client uses 127.0.0.2.
Connections the server closes (its request deadline) are opened again at once, so the crowd
stays at its size for the whole measurement.

Usage: slow_clients.py HOST:PORT DOCUMENT_FILE SALT [--idle 300] [--slow 30] [--seconds 20]
DOCUMENT_FILE must be a result document the server accepts (e.g. one fetched back from
/zephyrant2/document); SALT is the build's upload salt.
"""
import argparse
import http.client
import select
import socket
import statistics
import sys
import threading
import time

from upload_form import upload_form

NORMAL_SOURCE = "127.0.0.2"


def timed(host, port, method, path, body=None, content_type=None):
    """Seconds for one request on a fresh connection; None when it failed."""
    start = time.monotonic()
    try:
        conn = http.client.HTTPConnection(host, port, timeout=60, source_address=(NORMAL_SOURCE, 0))
        headers = {"Content-Type": content_type} if content_type else {}
        conn.request(method, path, body=body, headers=headers)
        response = conn.getresponse()
        response.read()
        conn.close()
        if response.status != 200:
            return None
    except OSError:
        return None
    return time.monotonic() - start


class Crowd:
    """Holds `idle` silent connections and `slow` ones that send a header line every 3 s."""

    def __init__(self, host, port, idle, slow, per_address=10):
        self.host, self.port, self.per_address = host, port, per_address
        self.kinds = ["idle"] * idle + ["slow"] * slow
        self.socks = [None] * len(self.kinds)
        self.reopened = 0
        self.refused = 0
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    def source(self, index):
        return "127.0.0.%d" % (10 + index // self.per_address)

    def open(self, index):
        sock = socket.socket()
        sock.bind((self.source(index), 0))
        sock.settimeout(5)
        try:
            sock.connect((self.host, self.port))
        except OSError:
            sock.close()
            self.refused += 1
            return None
        sock.setblocking(False)
        if self.kinds[index] == "slow":
            sock.send(b"GET / HTTP/1.1\r\nHost: x\r\n")
        return sock

    def run(self):
        last_line = time.monotonic()
        while not self.stop.is_set():
            for i, sock in enumerate(self.socks):
                if sock is None:
                    self.socks[i] = self.open(i)
                    continue
                readable, _, _ = select.select([sock], [], [], 0)
                if readable:  # the server answered (408, 503) or closed: open it again
                    sock.close()
                    self.reopened += 1
                    self.socks[i] = self.open(i)
            if time.monotonic() - last_line >= 3:
                last_line = time.monotonic()
                for i, sock in enumerate(self.socks):
                    if sock is not None and self.kinds[i] == "slow":
                        try:
                            sock.send(b"X-Slow: 1\r\n")
                        except OSError:
                            pass
            time.sleep(0.1)

    def held(self):
        return sum(1 for s in self.socks if s is not None)

    def close(self):
        self.stop.set()
        self.thread.join()
        for sock in self.socks:
            if sock is not None:
                sock.close()


def measure(label, host, port, body, content_type, seconds):
    gets, uploads, failures = [], [], 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for sample, args in ((gets, ("GET", "/")),
                             (uploads, ("POST", "/zephyrant2/submit_zephyrant2", body, content_type))):
            took = timed(host, port, *args)
            if took is None:
                failures += 1
            else:
                sample.append(took)
        time.sleep(0.05)
    for name, sample in (("GET /", gets), ("upload", uploads)):
        if sample:
            print("%-14s %-7s n=%3d  median %7.1f ms  worst %7.1f ms" %
                  (label, name, len(sample), statistics.median(sample) * 1000, max(sample) * 1000))
    print("%-14s failures %d" % (label, failures))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("server")
    parser.add_argument("document")
    parser.add_argument("salt")
    parser.add_argument("--idle", type=int, default=300)
    parser.add_argument("--slow", type=int, default=30)
    parser.add_argument("--seconds", type=float, default=20)
    args = parser.parse_args()
    host, port = args.server.rsplit(":", 1)
    port = int(port)
    if not host.startswith("127."):
        sys.exit("loopback servers only")
    document = open(args.document, "rb").read()
    body, content_type = upload_form(document, args.salt)

    failures = measure("before crowd", host, port, body, content_type, min(args.seconds, 5))
    crowd = Crowd(host, port, args.idle, args.slow)
    crowd.thread.start()
    for _ in range(100):  # at most 10 s to gather the crowd
        if crowd.held() == len(crowd.kinds):
            break
        time.sleep(0.1)
    print("crowd held: %d of %d connections" % (crowd.held(), len(crowd.kinds)))
    failures += measure("crowd held", host, port, body, content_type, args.seconds)
    print("crowd held at the end: %d; reopened after the server closed them: %d; refused: %d"
          % (crowd.held(), crowd.reopened, crowd.refused))
    crowd.close()
    time.sleep(1)
    failures += measure("crowd gone", host, port, body, content_type, min(args.seconds, 5))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
