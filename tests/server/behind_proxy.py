#!/usr/bin/env python3
"""Two result servers on one PostgreSQL database behind HAProxy (round robin, health checks on
/healthz), with clients at distinct loopback addresses: the limits are shared and survive
restarts, the servers see the clients' addresses, an attacker does not lock the owner out, and a
server whose database stops is taken out of the pool.
    behind_proxy.py SERVER_BINARY SAMPLE_UPLOAD_BINARY
The shared database is named by ZEPHYRANT_TEST_POSTGRESQL, a second cluster that the test stops
by ZEPHYRANT_SPARE_POSTGRESQL (two nested tests/server/with_postgresql.sh). Exit 77 (skipped)
where either is missing or HAProxy is not installed."""
import http.client
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

ATTACKER, OWNER, OTHER = "127.0.0.2", "127.0.0.3", "127.0.0.4"
WRONG_KEYS_ALLOWED = 10  # the documented failed claims per result and address
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, flush=True)


def ask(port, path, source="127.0.0.1", method="GET", body=None, headers=None):
    """(status, body, backend) of one request on a connection of its own from `source`."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=20,
                                            source_address=(source, 0))
    try:
        sent = dict(headers or {})
        if body is not None:
            sent["Content-Type"] = "application/x-www-form-urlencoded"
        connection.request(method, path, body=body, headers=sent)
        reply = connection.getresponse()
        return reply.status, reply.read().decode(errors="replace"), reply.getheader("X-Served-By")
    except OSError as error:
        return -1, str(error), None
    finally:
        connection.close()


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Server:
    """One zephyrant-server trusting the proxy on 127.0.0.1, its log in a file."""

    def __init__(self, binary, folder, name):
        self.binary, self.name = binary, name
        self.log_path = os.path.join(folder, name + ".log")
        self.port, self.process = 0, None

    def start(self, database):
        log = open(self.log_path, "a")
        self.process = subprocess.Popen(
            [self.binary, "--listen", "127.0.0.1:%d" % self.port, "--database", database,
             "--trusted-proxy", "127.0.0.1"],
            stdout=subprocess.PIPE, stderr=log, text=True)
        log.close()
        match = re.search(r"listening on 127\.0\.0\.1:(\d+)", self.process.stdout.readline())
        if not match:
            raise RuntimeError("server %s did not start; see %s" % (self.name, self.log_path))
        self.port = int(match.group(1))  # the same port on a restart

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=30)

    def log(self):
        with open(self.log_path) as text:
            return text.read()


HAPROXY_CONFIG = """global
    maxconn 200
defaults
    mode http
    timeout connect 2s
    timeout client 20s
    timeout server 20s
    option forwardfor
frontend results
    bind 127.0.0.1:{port}
    default_backend servers
backend servers
    balance roundrobin
    option httpchk GET /healthz
    http-check expect status 200
    default-server inter 200ms fall 2 rise 2
    http-response set-header X-Served-By %[srv_name]
    server a 127.0.0.1:{a} check
    server b 127.0.0.1:{b} check
"""


def wait_until(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return False


def backends_answering(port, count=6):
    return {ask(port, "/healthz")[2] for _ in range(count)} - {None}


def upload(sample_upload, port):
    out = subprocess.run([sample_upload, "127.0.0.1:%d" % port], capture_output=True, text=True,
                         timeout=60)
    id_text, key_text = out.stdout.split()
    return int(id_text), int(key_text)


def claim_path(result, key):
    return "/zephyrant2/claim/?id=%d&key=%d" % (result, key)


def claim_form(profile, password):
    return urllib.parse.urlencode({"profile": profile, "password": password})


def shared_key_limit(proxy, result, key):
    """Wrong keys from one address, split over both servers, stop at 10, not 20."""
    answers = []
    for i in range(1, 2 * WRONG_KEYS_ALLOWED + 1):
        # A forged header changes nothing: the proxy appends the real peer, the right-most entry.
        status, _, backend = ask(proxy, claim_path(result, key ^ i), ATTACKER,
                                 headers={"X-Forwarded-For": "203.0.113.66"})
        answers.append((status, backend))
    statuses = [status for status, _ in answers]
    print("wrong keys from %s: %s" % (ATTACKER, " ".join(
        "%d@%s" % (status, backend) for status, backend in answers)), flush=True)
    check(statuses == [403] * WRONG_KEYS_ALLOWED + [429] * WRONG_KEYS_ALLOWED,
          "wrong keys across two servers: %s, expected 10 x 403 then 429" % statuses)
    check({b for s, b in answers[:WRONG_KEYS_ALLOWED]} == {"a", "b"},
          "the wrong keys were not split over both servers")
    check(ask(proxy, claim_path(result, key), ATTACKER)[0] == 429,
          "the attacker's address was let in with the right key")


def owner_not_locked_out(proxy, sample_upload, result, key):
    served = set()
    for _ in range(2):  # once on each server
        status, _, backend = ask(proxy, claim_path(result, key), OWNER)
        check(status == 200, "the owner's right key: %d on %s, expected 200" % (status, backend))
        served.add(backend)
    check(served == {"a", "b"}, "the owner's claims did not reach both servers: %s" % served)
    status = ask(proxy, claim_path(result, key), OWNER, "POST", claim_form("owner", "secret"))[0]
    check(status == 200, "the owner's claim: %d, expected 200" % status)
    # The attacker guesses the owner's password on a result of its own.
    bait, bait_key = upload(sample_upload, proxy)
    guesses = [ask(proxy, claim_path(bait, bait_key), ATTACKER, "POST",
                   claim_form("owner", "guess%d" % i))[0] for i in range(12)]
    check(guesses == [403] * 10 + [429] * 2, "wrong passwords: %s" % guesses)
    print("wrong passwords for profile owner from %s: %s" % (ATTACKER, guesses), flush=True)
    mine, mine_key = upload(sample_upload, proxy)
    status = ask(proxy, claim_path(mine, mine_key), OWNER, "POST", claim_form("owner", "secret"))[0]
    check(status == 200, "the owner's right password after the attack: %d" % status)


def client_addresses(servers):
    logs = servers[0].log() + servers[1].log()
    for client in (ATTACKER, OWNER):
        seen = re.search(r".* %s GET /zephyrant2/claim/.*" % re.escape(client), logs)
        print("logged: " + (seen.group(0) if seen else "nothing from %s" % client), flush=True)
    for client in (ATTACKER, OWNER):
        check(re.search(r" %s GET /zephyrant2/claim/" % re.escape(client), logs) is not None,
              "no access line with the client address %s" % client)
    check(" 203.0.113.66 " not in logs, "a forged X-Forwarded-For entry was taken as the client")
    check(re.search(r" 127\.0\.0\.1 (GET|POST) /zephyrant2/claim/", logs) is None,
          "a claim was logged with the proxy's address")


def restart_keeps_count(proxy, servers, shared, result, key):
    for _ in range(5):
        ask(proxy, claim_path(result, key ^ 7), OTHER)
    for server in servers:
        server.stop()
        server.start(shared)
    check(wait_until(lambda: backends_answering(proxy) == {"a", "b"}, 20),
          "the restarted servers did not come back into the pool")
    statuses = [ask(proxy, claim_path(result, key ^ 7), OTHER)[0] for _ in range(6)]
    print("after restarting both servers, wrong keys from %s: %s" % (OTHER, statuses), flush=True)
    check(statuses == [403] * 5 + [429], "after restarting both servers: %s, expected "
          "5 x 403 then 429 (5 failures counted before)" % statuses)


def health_takes_a_server_out(proxy, servers, spare):
    """Server b on a database of its own, which then stops."""
    servers[1].stop()
    servers[1].start(spare)
    check(wait_until(lambda: backends_answering(proxy) == {"a", "b"}, 20),
          "server b on the second database did not join the pool")
    folder = urllib.parse.parse_qs(urllib.parse.urlparse(spare).query)["host"][0]
    with open(os.path.join(folder, "data", "postmaster.pid")) as pid_file:
        os.kill(int(pid_file.readline()), signal.SIGINT)  # a fast shutdown
    check(wait_until(lambda: ask(servers[1].port, "/healthz")[0] == 503, 20),
          "server b's /healthz did not turn 503 with its database stopped")
    check(wait_until(lambda: backends_answering(proxy) == {"a"}, 10),
          "HAProxy did not take server b out")
    answers = [ask(proxy, "/") for _ in range(10)]
    print("b's database stopped: b /healthz %d; through the proxy: %s" % (
        ask(servers[1].port, "/healthz")[0], " ".join("%d@%s" % (s, b) for s, _, b in answers)),
        flush=True)
    check(all(status == 200 and backend == "a" for status, _, backend in answers),
          "through the proxy with b out: %s" % [(s, b) for s, _, b in answers])
    check("health check: database did not answer" in servers[1].log(),
          "server b's log does not name the cause of its 503")


def run(server_binary, sample_upload, shared, spare, folder):
    servers = [Server(server_binary, folder, "a"), Server(server_binary, folder, "b")]
    haproxy = None
    try:
        for server in servers:
            server.start(shared)
        proxy = free_port()
        config = os.path.join(folder, "haproxy.cfg")
        with open(config, "w") as out:
            out.write(HAPROXY_CONFIG.format(port=proxy, a=servers[0].port, b=servers[1].port))
        haproxy_log = open(os.path.join(folder, "haproxy.log"), "w")
        haproxy = subprocess.Popen(["haproxy", "-db", "-f", config], stdout=haproxy_log,
                                   stderr=subprocess.STDOUT)
        if not wait_until(lambda: backends_answering(proxy) == {"a", "b"}, 20):
            raise RuntimeError("HAProxy did not start with both servers up")
        result, key = upload(sample_upload, proxy)
        shared_key_limit(proxy, result, key)
        owner_not_locked_out(proxy, sample_upload, result, key)
        client_addresses(servers)
        restart_keeps_count(proxy, servers, shared, result, key)
        health_takes_a_server_out(proxy, servers, spare)
    finally:
        if haproxy:
            haproxy.terminate()
            haproxy.wait(timeout=20)
        for server in servers:
            server.stop()


def main():
    shared = os.environ.get("ZEPHYRANT_TEST_POSTGRESQL")
    spare = os.environ.get("ZEPHYRANT_SPARE_POSTGRESQL")
    if not shared or not spare:
        print("behind_proxy: SKIPPED: needs two PostgreSQL clusters (run through "
              "with_postgresql.sh twice)")
        return 77
    if not shutil.which("haproxy"):
        print("behind_proxy: SKIPPED: no haproxy (install haproxy)")
        return 77
    with tempfile.TemporaryDirectory(prefix="zephyrant-proxy-") as folder:
        try:
            run(sys.argv[1], sys.argv[2], shared, spare, folder)
        except (RuntimeError, OSError, ValueError, subprocess.SubprocessError) as error:
            failures.append(str(error))
        if failures:
            for name in ("a.log", "b.log", "haproxy.log"):
                path = os.path.join(folder, name)
                if os.path.exists(path):
                    print("--- %s (last lines)" % name)
                    print("".join(open(path).readlines()[-30:]))
    print("behind_proxy: %s" % ("FAILED: %d" % len(failures) if failures else "ok"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
