// Loopback helpers for network tests: an in-process result server on a free port, and small
// raw listeners that answer with a canned reply, never answer, or refuse connections.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "server/result_server.h"
#include "tests/support/store_location.h"

namespace zephyrant {
namespace testkit {

// A fresh directory under /tmp, removed with everything in it.
class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/zephyrant-test-XXXXXX";
        path = mkdtemp(name) ? name : "";
    }
    ~TempDir() {
        if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string path;
};

inline ServerConfig fastServerConfig() {
    ServerConfig config;
    config.passwordCost = minimalPasswordCost();
    config.log.accessLog = false;  // problems still show on standard error
    return config;
}

// A result server on 127.0.0.1 with a database of its own.
class LoopbackServer {
public:
    explicit LoopbackServer(StoreEngine engine = StoreEngine::kSqlite,
                            const ServerConfig& config = fastServerConfig()) {
        initSecrets();
        initDocumentReader();
        if (freshStoreLocation(engine, dir.path, &location, &error))
            store = openResultStore(location, &error);
        ready = store != nullptr;
        server.reset(new ResultServer(store.get(), config));
        ready = ready && server->bind("127.0.0.1", 0, &port, &error);
        if (ready) server->runInBackground();
    }
    ~LoopbackServer() { server.reset(); }
    std::string host() const { return "127.0.0.1:" + std::to_string(port); }

    TempDir dir;
    std::string location;
    std::unique_ptr<ResultStore> store;
    std::unique_ptr<ResultServer> server;
    int port = 0;
    bool ready = false;
    std::string error;
};

// A TCP socket on 127.0.0.1 with a free port; listening or merely bound.
class RawSocket {
public:
    explicit RawSocket(bool listening) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        if (listening) listen(fd, 16);
    }
    ~RawSocket() { close(fd); }
    std::string host() const { return "127.0.0.1:" + std::to_string(port); }
    int fd = -1;
    int port = 0;
};

// A blocking TCP connection to 127.0.0.1:port from the loopback address `source` (any of
// 127.0.0.0/8), so that one test can play several client addresses; -1 when it fails.
inline int connectFrom(const char* source, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends `request` from the loopback address `source` (any of 127.0.0.0/8, so that one test can
// play several clients) and returns what the server sends until it closes (at most 5 s).
inline std::string askFrom(const char* source, int port, const std::string& request) {
    const int fd = connectFrom(source, port);
    std::string reply;
    if (fd < 0) return reply;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
        static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        pollfd entry{fd, POLLIN, 0};
        while (poll(&entry, 1, 5000) == 1) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) break;
            reply.append(buffer, static_cast<size_t>(got));
        }
    }
    close(fd);
    return reply;
}

// Answers the first request with `reply`, after reading the request whole.
class CannedListener {
public:
    explicit CannedListener(const std::string& reply) : socket(true), worker([this, reply] {
        serve(reply);
    }) {}
    ~CannedListener() { worker.join(); }
    std::string host() const { return socket.host(); }

private:
    static bool waitReadable(int fd) {
        pollfd entry{fd, POLLIN, 0};
        return poll(&entry, 1, 10000) == 1;
    }
    static std::string readRequest(int fd) {
        std::string request;
        char buffer[4096];
        size_t bodyStart = std::string::npos;
        size_t needed = 0;
        while (waitReadable(fd)) {
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) break;
            request.append(buffer, got);
            if (bodyStart == std::string::npos && (bodyStart = request.find("\r\n\r\n")) != std::string::npos) {
                bodyStart += 4;
                size_t at = request.find("Content-Length: ");
                needed = at == std::string::npos ? 0 : std::strtoul(request.c_str() + at + 16, nullptr, 10);
                if (request.find("Expect: 100-continue") != std::string::npos)
                    (void)!write(fd, "HTTP/1.1 100 Continue\r\n\r\n", 25);
            }
            if (bodyStart != std::string::npos && request.size() >= bodyStart + needed) break;
        }
        return request;
    }
    void serve(const std::string& reply) {
        if (!waitReadable(socket.fd)) return;
        int connection = accept(socket.fd, nullptr, nullptr);
        if (connection < 0) return;
        readRequest(connection);
        (void)!write(connection, reply.data(), reply.size());
        shutdown(connection, SHUT_RDWR);
        close(connection);
    }

    RawSocket socket;
    std::thread worker;
};

}  // namespace testkit
}  // namespace zephyrant
