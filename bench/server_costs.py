#!/usr/bin/env python3
"""Costs and refusals of a result server binary, each on a fresh server on a free loopback port:
peak memory around an entity-amplification upload, a second server on the busy port, view and
claim request time for a stored document with a 1 KB metric value, and how fast wrong claim keys are
answered once the failed-claim limit applies. Bounded in count and time.

Usage: server_costs.py SERVER_BINARY SAMPLE_UPLOAD_BINARY SALT [--rounds 3] [--bomb]
Give two server binaries separated by a comma to compare them alternately, round by round.
--bomb adds the amplification upload; a server that expands it is stopped by a 2 GB memory cap.
"""
import argparse
import http.client
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

from upload_form import upload_form


class Server:
    def __init__(self, binary, memory_cap_mb=2048):
        self.dir = tempfile.TemporaryDirectory(prefix="zephyrant-costs-")
        log = open(os.path.join(self.dir.name, "log"), "w+")
        cap = "ulimit -v %d; " % (memory_cap_mb * 1024)  # a regression must not take the machine
        self.proc = subprocess.Popen(["bash", "-c", cap + 'exec "$0" --listen 127.0.0.1:0 --database "$1"',
                                      binary, os.path.join(self.dir.name, "r.db")],
                                     stdout=log, stderr=subprocess.STDOUT)
        self.log = log
        for _ in range(100):
            log.seek(0)
            found = re.search(r"listening on 127\.0\.0\.1:(\d+)", log.read())
            if found:
                self.port = int(found.group(1))
                return
            time.sleep(0.1)
        raise RuntimeError("server did not start")

    def memory_kb(self):
        status = open("/proc/%d/status" % self.proc.pid).read()
        return {k: int(re.search(k + r":\s+(\d+)", status).group(1)) for k in ("VmHWM", "VmRSS")}

    def request(self, method, path, body=None, headers=None, timeout=120):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        start = time.monotonic()
        conn.request(method, path, body=body, headers=headers or {})
        response = conn.getresponse()
        text = response.read()
        conn.close()
        return response.status, text, time.monotonic() - start

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=20)
        self.dir.cleanup()


def amplification_document(size=845 * 1024, value=36 * 1024):
    """An internal entity of `value` bytes referenced until the document is `size` bytes: about
    10 GB once expanded."""
    head = '<!DOCTYPE zephyrant [<!ENTITY a "' + "x" * value + '">]>\n<zephyrant version="'
    tail = '" checksum=""><score>1</score></zephyrant>\n'
    return (head + "&a;" * ((size - len(head) - len(tail)) // 3) + tail).encode()


def bomb(binary, salt):
    server = Server(binary)
    try:
        server.request("GET", "/")
        before = server.memory_kb()
        body, content_type = upload_form(amplification_document(), salt)
        headers = {"Content-Type": content_type}
        status, text, took = server.request("POST", "/zephyrant2/submit_zephyrant2", body, headers)
        after = server.memory_kb()
        print("  amplification upload (%d bytes): %d %r in %.1f ms; peak RSS %d kB before, %d kB after"
              % (len(body), status, text.strip()[:60], took * 1000, before["VmHWM"], after["VmHWM"]))
    except (OSError, http.client.HTTPException) as error:
        print("  amplification upload: connection failed (%s); server exit %r" % (error, server.proc.poll()))
    finally:
        server.stop()


def busy_port(binary):
    server = Server(binary)
    try:
        start = time.monotonic()
        second = subprocess.run([binary, "--listen", "127.0.0.1:%d" % server.port, "--database",
                                 os.path.join(server.dir.name, "second.db")],
                                capture_output=True, text=True, timeout=5)
        print("  second server on the busy port: exit %d after %.0f ms: %s"
              % (second.returncode, (time.monotonic() - start) * 1000,
                 (second.stdout + second.stderr).strip()))
    except subprocess.TimeoutExpired:  # run() has killed it
        print("  second server on the busy port: still running after 5 s (port shared)")
    finally:
        server.stop()


def upload_large(server, sample_upload):
    # The longest text value the server accepts (1024 bytes); bench/hostile_clients.py sends the
    # largest whole document.
    out = subprocess.run([sample_upload, "127.0.0.1:%d" % server.port, "1024"],
                         capture_output=True, text=True, timeout=60, check=True).stdout.split()
    return int(out[0]), int(out[1])


def ms(values):
    return "median %6.1f ms, best %6.1f, worst %6.1f (n=%d)" % (
        statistics.median(values) * 1000, min(values) * 1000, max(values) * 1000, len(values))


def costs(binary, sample_upload, samples=9):
    server = Server(binary)
    try:
        ids = [upload_large(server, sample_upload) for _ in range(3)]
        views, wrong, right = [], [], []
        for i in range(samples):
            rid, key = ids[i % 3]
            views.append(server.request("GET", "/zephyrant2/view?id=%d" % rid)[2])
            status, _, took = server.request("GET", "/zephyrant2/claim/?&id=%d&key=%d" % (rid, key ^ 1))
            if status == 403:
                wrong.append(took)
            right.append(server.request("GET", "/zephyrant2/claim/?&id=%d&key=%d" % (rid, key))[2])
        print("  view, 1 KB metric value:       " + ms(views))
        print("  claim page, right key:         " + ms(right))
        if wrong:
            print("  claim, wrong key (403):        " + ms(wrong))
        # Hammer one result with wrong keys for 3 s: what is answered, and how fast.
        rid, key = ids[0]
        counts, end, start = {}, time.monotonic() + 3, time.monotonic()
        conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
        while time.monotonic() < end:
            guess = (key + 1 + sum(counts.values())) & 0x7FFFFFFF
            conn.request("GET", "/zephyrant2/claim/?&id=%d&key=%d" % (rid, guess))
            response = conn.getresponse()
            response.read()
            counts[response.status] = counts.get(response.status, 0) + 1
            if response.getheader("Connection", "").lower() == "close":
                conn.close()
                conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
        conn.close()
        elapsed = time.monotonic() - start
        print("  wrong keys for 3 s on one keep-alive connection: %s, %.0f answers/s"
              % (", ".join("%d x %d" % (n, s) for s, n in sorted(counts.items())),
                 sum(counts.values()) / elapsed))
    finally:
        server.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("servers")
    parser.add_argument("sample_upload")
    parser.add_argument("salt")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--bomb", action="store_true")
    args = parser.parse_args()
    binaries = args.servers.split(",")
    for round_number in range(args.rounds):
        for binary in binaries:
            print("round %d, %s" % (round_number + 1, binary))
            if args.bomb:
                bomb(binary, args.salt)
            busy_port(binary)
            costs(binary, args.sample_upload)
            sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
