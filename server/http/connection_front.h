// The result server's HTTP front: admits connections within limits per client address and in
// all, receives each request whole (headers and body) on one event thread under a deadline, and
// only then hands it to a worker, so slow and idle clients never hold a worker.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "server/http/trusted_proxy.h"

namespace zephyrant {

struct ConnectionLimits {
    // A whole request, headers and body: counted from the connection's opening for its first
    // request and from the first byte for a later one on a kept connection.
    int requestDeadlineMs = 10000;
    // A kept connection waiting for its next request.
    int keepAliveIdleMs = 2000;
    // Sending one answer to a client that does not read.
    int writeTimeoutMs = 10000;
    int maxConnections = 512;  // stays well under FD_SETSIZE, which the HTTP library relies on
    int maxPerAddress = 32;
    int workers = 0;  // 0: sized for the machine (defaultWorkerCount)
    int maxRequestsPerConnection = 100;
    size_t maxHeaderBytes = 16 * 1024;
    size_t maxBodyBytes = 1 << 20;        // larger bodies are not received; the library answers 413
    size_t maxBufferedBytes = 64u << 20;  // bodies of all requests being received at once
    // Of those, the bodies announced from one client address: a few addresses sending slowly
    // hold at most their share, never the whole budget (16 addresses to fill it by default).
    size_t maxBufferedPerAddress = 4u << 20;
    // Peers that speak for many clients: neither per-address limit above applies to them (their
    // connections still count in all); the limits after parsing use the forwarded address.
    TrustedProxies trustedProxies;
};

// When the worker on this thread took the request it is serving.
std::chrono::steady_clock::time_point requestStartedAt();

// Workers run only fully received requests, so they are busy with the processor (checksums,
// password hashing) or the database: twice the logical processors, at least 4 and at most 16
// (each password hash takes tens of MiB while it runs).
int defaultWorkerCount();

// An httplib server whose connections go through the front instead of its own worker pool.
class GuardedHttpServer : public httplib::Server {
public:
    explicit GuardedHttpServer(const ConnectionLimits& limits = ConnectionLimits());
    ~GuardedHttpServer() override;
    // Takes effect at the next start of serving (or open()).
    void setLimits(const ConnectionLimits& limits);
    // After binding: opens the front's event sources for the next serving loop; false with the
    // reason. A loop that finds its front not open opens it itself, and if that fails it ends
    // at once and startFailure() says why.
    bool open(std::string* error);
    // Why the last serving loop could not start ("" when it started); read after it returned.
    const std::string& startFailure() const { return startFailureText; }
    // Told of every refusal the front sends itself, before any request reaches the library
    // (peer address, status, reason); called on the accepting or receiving thread, so it must
    // be quick. Set before serving starts.
    using RefusalObserver = std::function<void(const std::string&, int, const std::string&)>;
    void setRefusalObserver(RefusalObserver observer) { refused = std::move(observer); }
    // After binding: the library listens with a backlog of 5, too few for a burst of connections
    // that the front would admit or refuse at once; Linux takes a second listen() as a resize.
    bool widenBacklog(int backlog);

    struct Front;

private:
    bool process_and_close_socket(socket_t sock) override;
    bool serveRequest(httplib::Stream& stream, bool closeAfter, bool* closed);

    ConnectionLimits limits;
    RefusalObserver refused;
    std::unique_ptr<Front> front;
    std::string startFailureText;
};

}  // namespace zephyrant
