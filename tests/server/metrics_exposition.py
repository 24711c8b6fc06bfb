#!/usr/bin/env python3
"""The server's /metrics read by the Prometheus client library's own parser, and its log on
standard error: forwarded clients from a trusted proxy, no claim key.
    metrics_exposition.py SERVER_BINARY
Exit 77 (skipped) where python3-prometheus-client is missing."""
import os
import re
import subprocess
import sys
import tempfile
import urllib.error
import urllib.request

try:
    from prometheus_client.parser import text_string_to_metric_families
except ImportError:
    print("metrics_exposition: SKIPPED: no prometheus_client (install python3-prometheus-client)")
    sys.exit(77)


def get(port, path, headers=None):
    request = urllib.request.Request("http://127.0.0.1:%d%s" % (port, path), headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=10) as reply:
            return reply.status, reply.read().decode(), reply.headers
    except urllib.error.HTTPError as error:
        return error.code, error.read().decode(), error.headers


def main():
    binary = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        log = open(os.path.join(folder, "err"), "w+")
        server = subprocess.Popen(
            [binary, "--listen", "127.0.0.1:0", "--database", os.path.join(folder, "r.db"),
             "--trusted-proxy", "127.0.0.1"],
            stdout=subprocess.PIPE, stderr=log, text=True)
        try:
            match = re.search(r"listening on 127\.0\.0\.1:(\d+)", server.stdout.readline())
            if not match:
                print("FAIL: the server did not start")
                return 1
            port = int(match.group(1))
            forwarded = {"X-Forwarded-For": "198.51.100.1, 203.0.113.5"}
            status, _, _ = get(port, "/zephyrant2/claim/?id=1&key=424242", forwarded)
            if status != 404:
                failures.append("claim of a missing result: %d, expected 404" % status)
            get(port, "/healthz")
            status, body, headers = get(port, "/metrics")
        finally:
            server.terminate()
            server.wait(timeout=20)
        log.seek(0)
        text = log.read()

    if status != 200 or not headers.get("Content-Type", "").startswith("text/plain; version=0.0.4"):
        failures.append("/metrics: %d %s" % (status, headers.get("Content-Type")))
    families = {f.name: f for f in text_string_to_metric_families(body)}
    expected = {"zephyrant_http_requests": "counter", "zephyrant_uploads": "counter",
                "zephyrant_rate_limited": "counter", "zephyrant_database_errors": "counter",
                "zephyrant_database_seconds": "histogram"}
    for name, kind in expected.items():
        if name not in families or families[name].type != kind:
            failures.append("family %s of type %s missing" % (name, kind))
    requests = {s.labels.get("code"): s.value for s in families["zephyrant_http_requests"].samples}
    if requests.get("404") != 1 or requests.get("200") != 1:
        failures.append("requests by status: %s" % requests)
    histogram = families["zephyrant_database_seconds"].samples
    buckets = [s.value for s in histogram if s.name.endswith("_bucket")]
    count = [s.value for s in histogram if s.name.endswith("_count")]
    if buckets != sorted(buckets) or not count or buckets[-1] != count[0] or count[0] < 2:
        failures.append("database histogram: buckets %s, count %s" % (buckets, count))

    if " 203.0.113.5 GET /zephyrant2/claim/?id=1&key=* 404 " not in text:
        failures.append("the log lacks the forwarded client's claim line:\n" + text)
    if "424242" in text or "198.51.100.1" in text:
        failures.append("the log shows a key or an untrusted forwarded entry:\n" + text)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
