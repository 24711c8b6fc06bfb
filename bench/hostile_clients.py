#!/usr/bin/env python3
"""Hostile clients against a fresh result server on a free loopback port: hostile and largest
uploads (time, answer, the server's peak RSS), the largest pages, requests whose end the HTTP
library would not see, slow bodies from a few addresses, and (with --stop-database PID) a
database stopped with SIGSTOP for 15 s. Bounded in count and time.

Usage: hostile_clients.py SERVER_BINARY DOCUMENT_DIR SALT [--database URI] [--stop-database PID]
DOCUMENT_DIR holds what bench_hostile_documents writes.
"""
import argparse
import http.client
import os
import re
import signal
import socket
import subprocess
import tempfile
import threading
import time

from upload_form import upload_form

SUBMIT = "/zephyrant2/submit_zephyrant2"


class Server:
    def __init__(self, binary, database=None):
        self.dir = tempfile.TemporaryDirectory(prefix="zephyrant-hostile-")
        self.log = open(os.path.join(self.dir.name, "log"), "w+")
        database = database or os.path.join(self.dir.name, "r.db")
        self.proc = subprocess.Popen([binary, "--listen", "127.0.0.1:0", "--database", database],
                                     stdout=self.log, stderr=subprocess.STDOUT)
        for _ in range(100):
            self.log.seek(0)
            found = re.search(r"listening on 127\.0\.0\.1:(\d+)", self.log.read())
            if found:
                self.port = int(found.group(1))
                return
            time.sleep(0.1)
        raise RuntimeError("server did not start")

    def peak_kb(self):
        status = open("/proc/%d/status" % self.proc.pid).read()
        return int(re.search(r"VmHWM:\s+(\d+)", status).group(1))

    def request(self, method, path, body=None, headers=None, timeout=60, source="127.0.0.1"):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout,
                                          source_address=(source, 0))
        start = time.monotonic()
        conn.request(method, path, body=body, headers=headers or {})
        response = conn.getresponse()
        text = response.read()
        conn.close()
        return response.status, text, time.monotonic() - start, response.getheader("Retry-After")

    def upload(self, document, salt, source="127.0.0.1"):
        body, content_type = upload_form(document, salt)
        return self.request("POST", SUBMIT, body, {"Content-Type": content_type}, source=source)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=20)
        self.dir.cleanup()


def raw(port, text, source="127.0.0.1"):
    sock = socket.create_connection(("127.0.0.1", port), timeout=30, source_address=(source, 0))
    sock.sendall(text)
    return sock


def uploads(server, folder, salt):
    read = lambda name: open(os.path.join(folder, name), "rb").read()
    ids = []
    for name in ("flood.xml", "elements.xml", "widest.xml"):
        status, text, took, _ = server.upload(read(name), salt)
        print("  upload %-12s %7d bytes: %d %-52r %6.1f ms, peak RSS %d kB"
              % (name, len(read(name)), status, text.strip()[:52].decode(errors="replace"),
                 took * 1000, server.peak_kb()))
        if status == 200:
            ids.append(text.split()[0].decode())
    for _ in range(7):  # eight of the largest accepted document, for the largest comparison
        status, text, _, _ = server.upload(read("widest.xml"), salt)
        if status == 200:
            ids.append(text.split()[0].decode())
    return ids


def pages(server, ids):
    if not ids:
        return
    first, eight = ids[0], ",".join(ids[:8])
    for path in ("/zephyrant2/view?id=" + first, "/api/results/" + first, "/compare?ids=" + eight,
                 "/api/compare?ids=" + eight, "/", "/api/search.csv?per_page=1000"):
        status, text, took, _ = server.request("GET", path)
        print("  GET %-40s %d %8d bytes %7.1f ms, peak RSS %d kB"
              % (path[:40], status, len(text), took * 1000, server.peak_kb()))


def framing(server):
    held = [raw(server.port, b"GET / HTTP/1.1\r\nHost: x\n\n") for _ in range(4)]
    held += [raw(server.port, b"POST " + SUBMIT.encode() + b" HTTP/1.1\r\nHost: x\r\n\r\n")
             for _ in range(4)]
    answers = []
    for sock in held:
        sock.settimeout(5)
        try:
            answers.append(sock.recv(200).split(b"\r\n")[0].decode())
        except socket.timeout:
            answers.append("(no answer in 5 s)")
    times = [server.request("GET", "/")[2] * 1000 for _ in range(5)]
    print("  4 LF-only + 4 length-less requests answered: %s" % sorted(set(answers)))
    print("  GET / meanwhile: best %.1f ms, worst %.1f ms" % (min(times), max(times)))
    for sock in held:
        sock.close()


def slow_bodies(server, folder, salt):
    head = ("POST %s HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=b\r\n"
            "Content-Length: 1048576\r\n\r\n--b" % SUBMIT).encode()
    held, refused = [], 0
    for i in range(64):
        sock = raw(server.port, head, source="127.0.0.%d" % (50 + i % 4))
        held.append(sock)
    time.sleep(0.5)
    for sock in held:
        sock.setblocking(False)
        try:
            refused += b" 503 " in sock.recv(200)
        except BlockingIOError:
            pass
    document = open(os.path.join(folder, "widest.xml"), "rb").read()
    results = [server.upload(document, salt, source="127.0.0.%d" % (60 + i)) for i in range(5)]
    print("  64 slow bodies from 4 addresses (%d refused at once); uploads from other addresses: %s,"
          " %.1f ms worst" % (refused, [r[0] for r in results], max(r[2] for r in results) * 1000))
    for sock in held:
        sock.close()


def signal_cluster(pid, sig):
    """`sig` to the database's postmaster and each of its processes (never a process group)."""
    children = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout
    for each in [pid] + [int(c) for c in children.split()]:
        os.kill(each, sig)


def stopped_database(server, folder, salt, pid):
    document = open(os.path.join(folder, "widest.xml"), "rb").read()
    status, text, _, _ = server.upload(document, salt)
    known = text.split()[0].decode() if status == 200 else "1"
    signal_cluster(pid, signal.SIGSTOP)
    answers = []
    lock = threading.Lock()

    def ask(path):
        try:
            result = server.request("GET", path, timeout=30)
        except OSError as error:
            result = ("failed: %s" % error, b"", 0, None)
        with lock:
            answers.append((path, result[0], result[2], result[3]))

    try:
        start = time.monotonic()
        threads = [threading.Thread(target=ask, args=(p,)) for p in
                   ("/zephyrant2/view?id=" + known, "/api/results/" + known, "/",
                    "/compare?ids=1,%s" % known, "/zephyrant2/document?id=" + known)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        body, content_type = upload_form(document, salt)
        up = server.request("POST", SUBMIT, body, {"Content-Type": content_type})
        time.sleep(max(0, 15 - (time.monotonic() - start)))
    finally:
        signal_cluster(pid, signal.SIGCONT)
    for path, status, took, retry in answers:
        print("  database stopped: GET %-32s %s in %5.0f ms, Retry-After %s"
              % (path[:32], status, took * 1000, retry))
    print("  database stopped: upload %s in %.0f ms" % (up[0], up[2] * 1000))
    statuses = [server.request("GET", "/zephyrant2/view?id=" + known)[0] for _ in range(8)]
    acknowledged = []
    for _ in range(5):
        status, text, _, _ = server.upload(document, salt)
        if status == 200:
            acknowledged.append(text.split()[0].decode())
    stored = [server.request("GET", "/api/results/" + i)[0] for i in acknowledged]
    print("  after SIGCONT: views %s; uploads acknowledged %d, all read back: %s"
          % (sorted(set(statuses)), len(acknowledged), set(stored) == {200}))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("documents")
    parser.add_argument("salt")
    parser.add_argument("--database")
    parser.add_argument("--stop-database", type=int)
    args = parser.parse_args()
    server = Server(args.binary, args.database)
    try:
        ids = uploads(server, args.documents, args.salt)
        pages(server, ids)
        framing(server)
        slow_bodies(server, args.documents, args.salt)
        if args.stop_database:
            stopped_database(server, args.documents, args.salt, args.stop_database)
    finally:
        server.stop()


if __name__ == "__main__":
    main()
