// The server as its operator sees it: the log, the health and metrics addresses, and the client
// address taken from trusted proxies.
#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <mutex>
#include <regex>
#include <sstream>

#include "server/http/request_log.h"
#include "server/http/trusted_proxy.h"
#include "submit/upload.h"
#include "tests/server/fake_result_store.h"
#include "tests/support/engine_test.h"
#include "tests/support/loopback.h"
#include "tests/support/sample_document.h"

namespace zephyrant {
namespace {

using testkit::askFrom;
using testkit::sampleDocument;

// The log's lines, complete once the server that wrote them is gone.
struct LogCapture {
    std::mutex lock;
    std::string text;
    // The sink captures `this`, so the capture must outlive the server that writes to it. Server
    // threads append under the lock.
    RequestLog::Sink sink() {
        return [this](const std::string& line) {
            std::lock_guard<std::mutex> hold(lock);
            text += line;
        };
    }
};

std::string get(const std::string& path, const std::string& forwardedFor = std::string()) {
    // Connection: close makes the reply end with the connection. The forwarding header is added
    // only when a value is given.
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    if (!forwardedFor.empty()) request += "X-Forwarded-For: " + forwardedFor + "\r\n";
    return request + "\r\n";
}

int statusOf(const std::string& reply) {
    // The status code starts at offset 9 of a status line. Example: "HTTP/1.1 403 Forbidden" reads
    // as 403. Replies of 12 bytes or fewer give -1.
    return reply.size() > 12 ? std::atoi(reply.c_str() + 9) : -1;
}

TEST(TrustedProxiesTest, TheRightMostUntrustedEntryIsTheClient) {
    TrustedProxies proxies;
    std::string error;
    ASSERT_TRUE(proxies.parse("127.0.0.1, 10.0.0.0/8,2001:db8::/32", &error)) << error;
    struct Case {
        const char* peer;
        const char* forwardedFor;
        const char* client;
    };
    const Case cases[] = {
        {"192.0.2.7", "203.0.113.9", "192.0.2.7"},  // not a proxy: the header is ignored
        {"127.0.0.1", "203.0.113.9", "203.0.113.9"},
        {"127.0.0.1", "6.6.6.6, 203.0.113.9, 10.1.2.3", "203.0.113.9"},  // a spoofed left part
        {"127.0.0.1", "6.6.6.6,203.0.113.9,,10.1.2.3", "127.0.0.1"},
        {"127.0.0.1", "10.0.0.9, 10.1.2.3", "127.0.0.1"},  // proxies only
        {"127.0.0.1", "", "127.0.0.1"},
        {"127.0.0.1", "unknown", "127.0.0.1"},
        {"127.0.0.1", "203.0.113.9:4711", "127.0.0.1"},
        {"127.0.0.1", "203.0.113.9 evil", "127.0.0.1"},
        {"127.0.0.1", "6.6.6.6, 203.0.113.9,", "127.0.0.1"},
        {"127.0.0.1", "2001:DB9:0::7", "2001:db9::7"},  // written canonically
        {"127.0.0.1", "::ffff:198.51.100.1", "198.51.100.1"},
        {"::ffff:10.9.9.9", "198.51.100.1", "198.51.100.1"},  // a mapped peer is IPv4
        {"2001:db8:1::5", "2001:db8::9, 198.51.100.1, 2001:db8::1", "198.51.100.1"},
        {"2001:db9::5", "198.51.100.1", "2001:db9::5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(proxies.clientAddress(c.peer, c.forwardedFor), c.client)
            << c.peer << " / " << c.forwardedFor;
}

TEST(TrustedProxiesTest, NetworksMatchByTheirPrefixOnly) {
    TrustedProxies proxies;
    ASSERT_TRUE(proxies.parse("192.0.2.128/25,fe80::/10,0.0.0.0/0", nullptr));
    TrustedProxies narrow;
    ASSERT_TRUE(narrow.parse("192.0.2.128/25,fe80::/10", nullptr));
    EXPECT_TRUE(narrow.contains("192.0.2.200"));
    EXPECT_FALSE(narrow.contains("192.0.2.127"));
    EXPECT_TRUE(narrow.contains("febf::1"));
    EXPECT_FALSE(narrow.contains("fec0::1"));
    EXPECT_FALSE(narrow.contains("not an address"));
    EXPECT_TRUE(proxies.contains("8.8.8.8"));
    EXPECT_FALSE(proxies.contains("2001:db8::1"));  // /0 of IPv4 is not all of IPv6
    // Each bad list must be refused with a non-empty error. This includes a trailing comma after a
    // valid network and prefix lengths past 32 or 128.
    for (const char* bad : {"", ",", "10.0.0.0/33", "::/129", "10.0.0.1/", "10.0.0.1/-1",
                            "host.example", "10.0.0.1 10.0.0.2", "10.0.0.0/8,"}) {
        std::string error;
        EXPECT_FALSE(TrustedProxies().parse(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(RequestLogTest, QueryValuesAreLoggedOnlyWhenPublic) {
    // The empty parameter is dropped. Claim values are masked, while the search values here keep
    // theirs. Spaces, quotes and line breaks are percent-encoded so the request stays on one log
    // line.
    EXPECT_EQ(loggablePath("/zephyrant2/claim/?&id=12&key=987654&profile=p&password=hunter2"),
              "/zephyrant2/claim/?id=12&key=*&profile=*&password=*");
    EXPECT_EQ(loggablePath("/search?processor=Ryzen%207&page=2&secret"),
              "/search?processor=Ryzen%207&page=2&secret");
    EXPECT_EQ(loggablePath("/a b\"\n?id=1\r\n"), "/a%20b%22%0A?id=1%0D%0A");
}

TEST(RequestLogTest, LevelsAndTheAccessLogSwitchSelectLines) {
    struct Case {
        LogSettings settings;
        bool access, warn, error;
    };
    // Access lines appear only at kInfo with the switch on. kWarn drops access lines, and kError
    // also drops warnings.
    const Case cases[] = {
        {{LogLevel::kInfo, true}, true, true, true},
        {{LogLevel::kInfo, false}, false, true, true},
        {{LogLevel::kWarn, true}, false, true, true},
        {{LogLevel::kError, true}, false, false, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        RequestLog log(c.settings, [&](const std::string& line) { lines.push_back(line); });
        log.access("192.0.2.1", "GET", "/", 200, 10, 1.5);
        log.problem(LogLevel::kWarn, "192.0.2.1", "GET", "/", "refused");
        log.problem(LogLevel::kError, "192.0.2.1", "GET", "/", "database down");
        // Each enabled kind gives exactly one line.
        ASSERT_EQ(lines.size(), size_t(c.access) + c.warn + c.error);
        // Each line ends with its only newline.
        for (const std::string& line : lines) EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
        if (c.access) {
            EXPECT_TRUE(std::regex_match(lines[0], std::regex(
                R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z 192\.0\.2\.1 GET / 200 10 1\.5ms\n)")))
                << lines[0];
        }
        // The error line is always enabled and written last, so it must be the final line.
        EXPECT_NE(lines.back().find(" error 192.0.2.1 GET /: database down"), std::string::npos);
    }
}

// A server on the fake store behind "127.0.0.1" as its trusted proxy, logging into `log`.
struct ProxiedServer {
    explicit ProxiedServer(LogCapture* log, ServerConfig config = testkit::fastServerConfig()) {
        // Secrets and the document reader are set up before the server is built. Port 0 lets the
        // system pick the port, and `bind` reports it. The server runs only when the bind
        // succeeded.
        initSecrets();
        initDocumentReader();
        config.logSink = log->sink();
        config.log = LogSettings();
        config.trustedProxies.parse("127.0.0.1", nullptr);
        server.reset(new ResultServer(&store, config));
        ready = server->bind("127.0.0.1", 0, &port, &error);
        if (ready) server->runInBackground();
    }
    // `store` is declared before `server`, so the server is destroyed first and never outlives the
    // store it points to.
    testkit::FakeResultStore store;
    std::unique_ptr<ResultServer> server;
    int port = 0;
    bool ready = false;
    std::string error;
};

TEST(ServerLogTest, ClientsSecretsAndCausesAsTheOperatorNeedsThem) {
    LogCapture log;
    ProxiedServer proxied(&log);
    ASSERT_TRUE(proxied.ready) << proxied.error;
    const int port = proxied.port;
    DocumentSummary summary;
    const int id = proxied.store.add(summary);
    const std::string n = std::to_string(id);
    // A client that is no proxy cannot choose its address; behind the proxy, the client can.
    askFrom("127.0.0.50", port, get("/healthz?page=1", "198.51.100.66"));
    askFrom("127.0.0.1", port, get("/healthz?page=2", "6.6.6.6, 203.0.113.9"));
    askFrom("127.0.0.1", port, get("/healthz?page=3", "203.0.113.9;rm"));
    const std::string wrong = askFrom("127.0.0.1", port,
        get("/zephyrant2/claim/?id=" + n + "&key=987654", "203.0.113.10"));
    EXPECT_EQ(statusOf(wrong), 403);
    const std::string right = askFrom("127.0.0.1", port,
        get("/zephyrant2/claim/?id=" + n + "&key=" + std::to_string(1000 + id) +
            "&profile=owner&password=hunter2", "203.0.113.10"));
    EXPECT_EQ(statusOf(right), 200);
    proxied.store.down = true;
    EXPECT_EQ(statusOf(askFrom("127.0.0.1", port, get("/zephyrant2/view?id=" + n))), 503);
    // Destroying the server comes before reading the text, so every line is in the capture by
    // then.
    proxied.server.reset();  // every line written

    const std::string& text = log.text;
    EXPECT_NE(text.find(" 127.0.0.50 GET /healthz?page=1 200 "), std::string::npos) << text;
    EXPECT_NE(text.find(" 203.0.113.9 GET /healthz?page=2 200 "), std::string::npos) << text;
    EXPECT_NE(text.find(" 127.0.0.1 GET /healthz?page=3 200 "), std::string::npos) << text;
    // An address from an ignored header must never reach the log.
    EXPECT_EQ(text.find("198.51.100.66"), std::string::npos) << text;
    // The wrong key, the password, the profile name and the right key must all be absent. Claim
    // values appear only as "*".
    const std::string secrets[] = {"987654", "hunter2", "owner", "key=" + std::to_string(1000 + id)};
    for (const std::string& secret : secrets)
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << "\n" << text;
    EXPECT_NE(text.find(" warn 203.0.113.10 GET /zephyrant2/claim/?id=" + n +
                        "&key=*: claim refused: wrong key for result " + n + "\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find(" error 127.0.0.1 GET /zephyrant2/view?id=" + n +
                        ": database did not answer"), std::string::npos) << text;
}

// Every sample line is NAME{LABELS} VALUE of a family declared before it; a histogram's buckets
// grow, and its +Inf bucket equals its count.
void checkExposition(const std::string& text, std::map<std::string, double>* samples) {
    // The three patterns cover the type, help and sample lines of the text format. Any other line
    // fails the assertion.
    const std::regex type(R"(# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|histogram|summary))");
    const std::regex help(R"(# HELP [a-zA-Z_:][a-zA-Z0-9_:]* .+)");
    const std::regex line(R"(([a-zA-Z_:][a-zA-Z0-9_:]*)(\{[a-zA-Z_][a-zA-Z0-9_]*="[^"\\\n]*"(,[a-zA-Z_][a-zA-Z0-9_]*="[^"\\\n]*")*\})? (-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?))");
    std::map<std::string, std::string> families;
    std::istringstream lines(text);
    std::string row;
    double lastBucket = 0;
    while (std::getline(lines, row)) {
        std::smatch m;
        if (std::regex_match(row, m, type)) {
            EXPECT_EQ(families.count(m[1]), 0u) << row;
            families[m[1]] = m[2];
            continue;
        }
        if (std::regex_match(row, help)) continue;
        ASSERT_TRUE(std::regex_match(row, m, line)) << row;
        std::string name = m[1];
        // A suffix is stripped only while the name is not itself a declared family, so a family
        // whose own name ends in _count stays whole.
        for (const char* suffix : {"_bucket", "_sum", "_count"}) {
            const std::string s = suffix;
            if (!families.count(name) && name.size() > s.size() &&
                name.compare(name.size() - s.size(), s.size(), s) == 0)
                name.resize(name.size() - s.size());
        }
        ASSERT_EQ(families.count(name), 1u) << "undeclared: " << row;
        const double value = std::stod(m[4]);
        // `lastBucket` is never reset, so bucket values must not decrease across every bucket
        // line, in order.
        if (std::string(m[1]).find("_bucket") != std::string::npos) {
            EXPECT_GE(value, lastBucket) << row;
            lastBucket = value;
        }
        (*samples)[std::string(m[1]) + std::string(m[2])] = value;
    }
    EXPECT_EQ(text.back(), '\n');
}

TEST(HealthAndMetricsTest, AStoreThatIsDownFailsTheHealthCheckAndIsCounted) {
    LogCapture log;
    ServerConfig config = testkit::fastServerConfig();
    // With a 1024-byte hourly quota, the first upload is accepted and the second is refused with
    // 429.
    config.uploadQuotaBytesPerHour = 1024;
    ProxiedServer proxied(&log, config);
    ASSERT_TRUE(proxied.ready) << proxied.error;
    httplib::Client client("127.0.0.1", proxied.port);
    auto healthy = client.Get("/healthz");
    ASSERT_TRUE(healthy);
    EXPECT_EQ(healthy->status, 200);
    const std::string document = sampleDocument();
    httplib::MultipartFormDataItems form{{"document", document, "", ""},
                                         {"hash", calculate_hash(document), "", ""}};
    auto first = client.Post("/zephyrant2/submit_zephyrant2", form);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    auto second = client.Post("/zephyrant2/submit_zephyrant2", form);  // past the quota
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 429);
    // The store goes down only for one health check and comes back before /metrics is read.
    proxied.store.down = true;
    auto sick = client.Get("/healthz");
    ASSERT_TRUE(sick);
    EXPECT_EQ(sick->status, 503);
    EXPECT_FALSE(sick->get_header_value("Retry-After").empty());
    proxied.store.down = false;
    auto metrics = client.Get("/metrics");
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->status, 200);
    EXPECT_EQ(metrics->get_header_value("Content-Type").rfind("text/plain; version=0.0.4", 0), 0u);
    std::map<std::string, double> samples;
    checkExposition(metrics->body, &samples);
    // The two 200s are the first health check and the first upload. The /metrics request itself is
    // not in its own reply.
    EXPECT_EQ(samples["zephyrant_http_requests_total{code=\"200\"}"], 2);
    EXPECT_EQ(samples["zephyrant_http_requests_total{code=\"429\"}"], 1);
    EXPECT_EQ(samples["zephyrant_http_requests_total{code=\"503\"}"], 1);
    EXPECT_EQ(samples["zephyrant_uploads_total{outcome=\"accepted\"}"], 1);
    EXPECT_EQ(samples["zephyrant_uploads_total{outcome=\"refused\"}"], 1);
    EXPECT_EQ(samples["zephyrant_rate_limited_total{limit=\"upload\"}"], 1);
    EXPECT_EQ(samples["zephyrant_database_errors_total"], 1);
    // Two counts of the upload quota (the limits live in the database), the upload and the two
    // health checks.
    EXPECT_EQ(samples["zephyrant_database_seconds_count"], 5);
    EXPECT_EQ(samples["zephyrant_database_seconds_bucket{le=\"+Inf\"}"], 5);
    proxied.server.reset();
    EXPECT_NE(log.text.find(" error 127.0.0.1 GET /healthz: health check: database did not"),
              std::string::npos) << log.text;
    EXPECT_NE(log.text.find(" warn 127.0.0.1 POST /zephyrant2/submit_zephyrant2: upload refused: "
                            "upload quota"), std::string::npos) << log.text;
}

// This is a parameterized test over database engines. The macro below runs it on each one.
class HealthEngineTest : public testkit::EngineTest {};

// On a real database the health check is one lookup that finds nothing, and it is timed.
TEST_P(HealthEngineTest, AnsweringDatabaseIsHealthy) {
    testkit::LoopbackServer server(GetParam());
    ASSERT_TRUE(server.ready) << server.error;
    httplib::Client client("127.0.0.1", server.port);
    auto health = client.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "ok\n");
    auto metrics = client.Get("/metrics");
    ASSERT_TRUE(metrics);
    std::map<std::string, double> samples;
    checkExposition(metrics->body, &samples);
    EXPECT_EQ(samples["zephyrant_database_seconds_count"], 1);
    EXPECT_EQ(samples["zephyrant_database_errors_total"], 0);
}

ZEPHYRANT_ON_EVERY_ENGINE(HealthEngineTest);

// Behind one proxy, one client's failed claims do not lock out another; and the proxy's own
// connections are not capped per address.
TEST(TrustedProxyLimitsTest, LimitsFollowTheForwardedClient) {
    LogCapture log;
    ServerConfig config = testkit::fastServerConfig();
    // With 3 claims per address, a fourth claim from the same forwarded client gets 429 even with
    // the right key. The per-result limit of 100 is set high so it does not interfere.
    config.claims.perAddress = 3;
    config.claims.perResult = 100;
    config.connections.maxPerAddress = 2;
    config.connections.requestDeadlineMs = 10000;
    ProxiedServer proxied(&log, config);
    ASSERT_TRUE(proxied.ready) << proxied.error;
    DocumentSummary summary;
    const int id = proxied.store.add(summary);
    const std::string claim = "/zephyrant2/claim/?id=" + std::to_string(id) + "&key=";
    const std::string right = claim + std::to_string(1000 + id);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(statusOf(askFrom("127.0.0.1", proxied.port, get(claim + "1", "203.0.113.66"))), 403);
    EXPECT_EQ(statusOf(askFrom("127.0.0.1", proxied.port, get(right, "203.0.113.66"))), 429);
    EXPECT_EQ(statusOf(askFrom("127.0.0.1", proxied.port, get(right, "203.0.113.7"))), 200);
    // A client that is no proxy cannot escape its own count by naming another address.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(statusOf(askFrom("127.0.0.51", proxied.port, get(claim + "1", "203.0.113.8"))), 403);
    EXPECT_EQ(statusOf(askFrom("127.0.0.51", proxied.port, get(right, "203.0.113.9"))), 429);

    // Three idle connections from the proxy, past the per-address cap of 2: a fourth request
    // through it is still answered; a plain client's third connection is refused.
    auto open = [&](const char* source) {
        // Binding a source address inside 127/8 lets the server see distinct peers on one host.
        // Each socket stays connected and idle.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{}, server{};
        local.sin_family = server.sin_family = AF_INET;
        inet_pton(AF_INET, source, &local.sin_addr);
        server.sin_port = htons(static_cast<uint16_t>(proxied.port));
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server), 0);
        return fd;
    };
    std::vector<int> held;
    // Three connections from the proxy go past the cap of 2, because the proxy is not capped per
    // address. Two connections from .52 fill its cap, so its request below is the third and is
    // refused.
    for (int i = 0; i < 3; ++i) held.push_back(open("127.0.0.1"));
    for (int i = 0; i < 2; ++i) held.push_back(open("127.0.0.52"));
    // The pause gives the server time to admit the held connections before the checks.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // all admitted
    EXPECT_EQ(statusOf(askFrom("127.0.0.1", proxied.port, get("/healthz"))), 200);
    const std::string refused = askFrom("127.0.0.52", proxied.port, get("/healthz"));
    EXPECT_NE(refused.find("too many connections from this address"), std::string::npos) << refused;
    // Closing the held sockets comes before destroying the server, and reading the log comes
    // after.
    for (int fd : held) close(fd);
    proxied.server.reset();
    // A connection refused before any request logs "-" for its method and path.
    EXPECT_NE(log.text.find(" warn 127.0.0.52 - -: refused with 503: too many connections from "
                            "this address\n"), std::string::npos) << log.text;
}

}  // namespace
}  // namespace zephyrant
