// The result server's listening side: a busy port is refused, slow and idle clients are bounded
// and never keep other clients from being answered.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "submit/upload.h"
#include "tests/support/loopback.h"
#include "tests/support/sample_document.h"

namespace zephyrant {
namespace {

using Clock = std::chrono::steady_clock;
using testkit::LoopbackServer;
using testkit::connectFrom;

long long millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

void sendText(int fd, const std::string& text) {
    (void)!send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

// Everything the server sends until it closes the connection (at most `waitMs`); "(open)" when
// it is still open then.
std::string readUntilClosed(int fd, int waitMs) {
    std::string text;
    const Clock::time_point start = Clock::now();
    char buffer[4096];
    while (millisecondsSince(start) < waitMs) {
        pollfd entry{fd, POLLIN, 0};
        if (poll(&entry, 1, 50) != 1) continue;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) return text;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text + "(open)";
}

ServerConfig tightConfig() {
    ServerConfig config = testkit::fastServerConfig();
    config.connections.requestDeadlineMs = 1500;
    config.connections.keepAliveIdleMs = 300;
    config.connections.maxPerAddress = 8;
    config.connections.maxConnections = 64;
    config.connections.workers = 2;
    return config;
}

TEST(ConnectionFrontTest, IdleAndSlowClientsDoNotStallOthers) {
    LoopbackServer server(testkit::StoreEngine::kSqlite, tightConfig());
    ASSERT_TRUE(server.ready) << server.error;
    // More idle connections than the library's own pool has threads, and slow header senders.
    std::vector<int> idle, slow;
    for (int i = 0; i < 24; ++i) {
        const std::string source = "127.0.0." + std::to_string(10 + i / 6);
        idle.push_back(connectFrom(source.c_str(), server.port));
        ASSERT_GE(idle.back(), 0);
    }
    for (int i = 0; i < 8; ++i) {
        const std::string source = "127.0.0." + std::to_string(20 + i / 4);
        slow.push_back(connectFrom(source.c_str(), server.port));
        ASSERT_GE(slow.back(), 0);
        sendText(slow.back(), "GET / HTTP/1.1\r\nHost: x\r\n");
    }
    const Clock::time_point start = Clock::now();
    httplib::Client client("127.0.0.1", server.port);
    client.set_read_timeout(10, 0);
    auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // Held up by the crowd, the answer would wait for its read time-outs (5 s and more).
    EXPECT_LT(millisecondsSince(start), 2000);

    for (int fd : slow) sendText(fd, "X-Slow: 1\r\n");  // still no end of header
    for (int fd : slow) {
        EXPECT_NE(readUntilClosed(fd, 5000).find("408 Request Timeout"), std::string::npos);
        close(fd);
    }
    for (int fd : idle) {
        EXPECT_EQ(readUntilClosed(fd, 5000), "");  // closed without a word
        close(fd);
    }
}

TEST(ConnectionFrontTest, IdleKeptConnectionIsClosedPromptly) {
    LoopbackServer server(testkit::StoreEngine::kSqlite, tightConfig());
    ASSERT_TRUE(server.ready) << server.error;
    const int fd = connectFrom("127.0.0.1", server.port);
    ASSERT_GE(fd, 0);
    sendText(fd, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    const Clock::time_point start = Clock::now();
    const std::string reply = readUntilClosed(fd, 5000);
    close(fd);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply.substr(0, 100);
    EXPECT_EQ(reply.find("(open)"), std::string::npos);
    EXPECT_LT(millisecondsSince(start), 1400);  // the idle limit, not the request deadline
}

TEST(ConnectionFrontTest, ConnectionsAreBoundedPerAddressAndInAll) {
    ServerConfig config = tightConfig();
    config.connections.maxPerAddress = 3;
    config.connections.maxConnections = 5;
    config.connections.requestDeadlineMs = 10000;
    LoopbackServer server(testkit::StoreEngine::kSqlite, config);
    ASSERT_TRUE(server.ready) << server.error;
    std::vector<int> held;
    for (int i = 0; i < 3; ++i) held.push_back(connectFrom("127.0.0.30", server.port));
    const int fourth = connectFrom("127.0.0.30", server.port);
    EXPECT_NE(readUntilClosed(fourth, 3000).find("503 Service Unavailable"), std::string::npos);
    close(fourth);
    for (int i = 0; i < 2; ++i) held.push_back(connectFrom("127.0.0.31", server.port));
    const int sixth = connectFrom("127.0.0.32", server.port);
    EXPECT_NE(readUntilClosed(sixth, 3000).find("too many connections"), std::string::npos);
    close(sixth);
    for (int fd : held) close(fd);

    int status = -1;  // the slots come back once the server sees the connections end
    for (int attempt = 0; attempt < 40 && status != 200; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        httplib::Client client("127.0.0.1", server.port);
        auto page = client.Get("/");
        status = page ? page->status : -1;
    }
    EXPECT_EQ(status, 200);
}

TEST(ConnectionFrontTest, ExpectContinueIsAnsweredOnce) {
    LoopbackServer server(testkit::StoreEngine::kSqlite, tightConfig());
    ASSERT_TRUE(server.ready) << server.error;
    const int fd = connectFrom("127.0.0.1", server.port);
    ASSERT_GE(fd, 0);
    const std::string body = "document=x";
    sendText(fd, "POST /zephyrant2/submit_zephyrant2 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                 "Content-Type: application/x-www-form-urlencoded\r\nExpect: 100-continue\r\n"
                 "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n");
    pollfd entry{fd, POLLIN, 0};
    ASSERT_EQ(poll(&entry, 1, 5000), 1);  // told to go on before the body is sent
    sendText(fd, body);
    const std::string reply = readUntilClosed(fd, 5000);
    close(fd);
    EXPECT_EQ(reply.rfind("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 400", 0), 0u) << reply;
    EXPECT_EQ(reply.find("100 Continue", 10), std::string::npos) << reply;
}

TEST(ConnectionFrontTest, ChunkedAndOversizedHeadersAreRefused) {
    LoopbackServer server(testkit::StoreEngine::kSqlite, tightConfig());
    ASSERT_TRUE(server.ready) << server.error;
    const std::string cases[][2] = {
        {"POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n",
         "411 Length Required"},
        {"GET / HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(20000, 'a') + "\r\n\r\n",
         "431 Request Header Fields Too Large"},
        {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1x\r\n\r\n", "400 Bad Request"},
    };
    for (const auto& c : cases) {
        const int fd = connectFrom("127.0.0.1", server.port);
        sendText(fd, c[0]);
        const std::string reply = readUntilClosed(fd, 5000);
        EXPECT_NE(reply.find(c[1]), std::string::npos) << c[1] << ": " << reply.substr(0, 200);
        close(fd);
    }
}

// The front and the HTTP library agree on where each request ends: what the library would read
// past (bare LF line endings, a body without a length) is answered at once, long before the
// request deadline; a body the library does not read is skipped by both.
TEST(ConnectionFrontTest, EveryRequestEndsWhereBothSidesSeeItEnd) {
    ServerConfig config = tightConfig();
    config.connections.requestDeadlineMs = 20000;
    LoopbackServer server(testkit::StoreEngine::kSqlite, config);
    ASSERT_TRUE(server.ready) << server.error;
    const std::string cases[][2] = {
        {"GET / HTTP/1.1\r\nHost: x\n\n", "HTTP/1.1 400 Bad Request"},
        {"GET / HTTP/1.1\nHost: x\n\n", "HTTP/1.1 400 Bad Request"},
        {"GET / HTTP/1.1\r\nHost: x\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"POST /zephyrant2/submit_zephyrant2 HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 411"},
        {"DELETE / HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 411"},
        {"POST /zephyrant2/submit_zephyrant2 HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n",
         "HTTP/1.1 400"},
        {"GET /api/search HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"
         "GET /api/search HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 200 OK"},
    };
    // Several at once, more than the workers, as a crowd of such clients would come.
    std::vector<int> fds;
    for (const auto& c : cases) {
        fds.push_back(connectFrom("127.0.0.1", server.port));
        sendText(fds.back(), c[0]);
    }
    for (size_t i = 0; i < fds.size(); ++i) {
        const std::string reply = readUntilClosed(fds[i], 5000);  // a quarter of the deadline
        close(fds[i]);
        EXPECT_EQ(reply.rfind(cases[i][1], 0), 0u) << cases[i][0] << ": " << reply.substr(0, 200);
        EXPECT_EQ(reply.find("(open)"), std::string::npos) << cases[i][0];
        if (i + 1 == fds.size()) {
            EXPECT_NE(reply.find("HTTP/1.1 200 OK", 10), std::string::npos) << reply;
        }
    }
}

// Bodies announced and then sent slowly hold the receive budget only up to their address's
// share: a few such addresses cannot refuse everyone else's uploads.
TEST(ConnectionFrontTest, TheReceiveBudgetIsSharedAmongAddresses) {
    ServerConfig config = tightConfig();
    config.connections.requestDeadlineMs = 20000;
    config.connections.maxBufferedBytes = 2u << 20;
    config.connections.maxBufferedPerAddress = 700u << 10;
    LoopbackServer server(testkit::StoreEngine::kSqlite, config);
    ASSERT_TRUE(server.ready) << server.error;
    const std::string slowBody = "POST /zephyrant2/submit_zephyrant2 HTTP/1.1\r\nHost: x\r\n"
                                 "Content-Type: multipart/form-data; boundary=b\r\n"
                                 "Content-Length: 600000\r\n\r\n--b";
    std::vector<int> held;
    for (const char* source : {"127.0.0.40", "127.0.0.41", "127.0.0.42"}) {
        held.push_back(connectFrom(source, server.port));
        sendText(held.back(), slowBody);
        const int second = connectFrom(source, server.port);  // over this address's share
        sendText(second, slowBody);
        EXPECT_NE(readUntilClosed(second, 3000).find("503 Service Unavailable"), std::string::npos)
            << source;
        close(second);
    }
    httplib::Client client("127.0.0.1", server.port);
    const std::string document = testkit::sampleDocument();
    auto upload = client.Post("/zephyrant2/submit_zephyrant2",
                              httplib::MultipartFormDataItems{
                                  {"document", document, "", ""},
                                  {"hash", calculate_hash(document), "", ""}});
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 200) << upload->body;
    for (int fd : held) close(fd);
}

TEST(ServerListenTest, BusyPortIsRefused) {
    LoopbackServer first;
    ASSERT_TRUE(first.ready) << first.error;
    testkit::TempDir dir;
    std::string error;
    std::unique_ptr<ResultStore> store = openResultStore(dir.path + "/second.db", &error);
    ASSERT_TRUE(store) << error;
    ResultServer second(store.get(), testkit::fastServerConfig());
    int port = 0;
    EXPECT_FALSE(second.bind("127.0.0.1", first.port, &port, &error));
    EXPECT_NE(error.find("in use"), std::string::npos) << error;

    // The program itself: a message and a non-zero exit status, at once.
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const std::string listen = "127.0.0.1:" + std::to_string(first.port);
    const std::string database = dir.path + "/process.db";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(output[1], STDERR_FILENO);
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        execl(ZEPHYRANT_SERVER_BINARY, "zephyrant-server", "--listen", listen.c_str(),
              "--database", database.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    const std::string said = readUntilClosed(output[0], 10000);
    close(output[0]);
    int status = 0;
    if (said.find("(open)") != std::string::npos) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << said;
    EXPECT_NE(said.find("cannot listen on " + listen + ": the port is in use"), std::string::npos)
        << said;
    EXPECT_EQ(said.find("listening"), std::string::npos) << said;
}

// Out of descriptors just after the listening socket: binding says why the front cannot start
// instead of leaving a server that spins and serves nothing.
TEST(ServerListenTest, AFrontThatCannotStartFailsTheBind) {
    testkit::TempDir dir;
    std::string error;
    std::unique_ptr<ResultStore> store = openResultStore(dir.path + "/front.db", &error);
    ASSERT_TRUE(store) << error;
    ResultServer server(store.get(), testkit::fastServerConfig());
    const int next = dup(STDIN_FILENO);  // the lowest free descriptor: the listening socket's
    ASSERT_GE(next, 0);
    close(next);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(next) + 1;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    int port = 0;
    const bool bound = server.bind("127.0.0.1", 0, &port, &error);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(bound);
    EXPECT_NE(error.find("cannot start the connection front: epoll_create1: Too many open files"),
              std::string::npos)
        << error;
}

}  // namespace
}  // namespace zephyrant
