// The result server: accepts uploads, shows results, lets their owners claim them into profiles.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "server/http/connection_front.h"
#include "server/document_summary.h"
#include "server/http/request_log.h"
#include "server/store/result_store.h"
#include "server/secrets.h"
#include "server/shared_limits.h"

namespace zephyrant {

struct ServerConfig {
    DocumentBounds documentBounds;  // what an upload may hold; beyond it, 400
    PasswordCost passwordCost = interactivePasswordCost();
    size_t maxBodyBytes = 1 << 20;
    // Failed claims and upload bytes are counted in the store, shared by every server on it.
    ClaimLimits claims;
    // Upload bytes one client address may send in an hour (accepted or not); past it, 429.
    size_t uploadQuotaBytesPerHour = 256u << 20;
    // Password hashes (tens of MiB each) computed at once, and claims waiting for one; a claim
    // that finds the queue full, or waits past hashWaitMs, is answered 503 with Retry-After.
    int maxConcurrentHashes = 2;
    int maxQueuedHashes = 8;
    int hashWaitMs = 10000;
    // Its maxBodyBytes follows maxBodyBytes above, its trustedProxies trustedProxies below.
    ConnectionLimits connections;
    // Peers whose X-Forwarded-For names the client; every limit after parsing, and the log,
    // use that client's address.
    TrustedProxies trustedProxies;
    LogSettings log;
    RequestLog::Sink logSink;  // empty: standard error
};

// The answer to an upload: the HTTP status and the plain-text body.
struct SubmitReply {
    int status;
    std::string body;
};

// Decides an upload from its two form parts and stores an accepted document: 200 with
// "<id> <key>\n", else the refusal's status and reason. `store` must be open.
SubmitReply handleSubmission(ResultStore* store, const ServerConfig& config,
                             const std::string& document, const std::string& hash);

class ResultServer {
public:
    // `store` must be open and outlive the server.
    explicit ResultServer(ResultStore* store, const ServerConfig& config = ServerConfig());
    ~ResultServer();  // stops the server and waits for it
    ResultServer(const ResultServer&) = delete;
    ResultServer& operator=(const ResultServer&) = delete;

    // Binds to host:port (port 0: any free port) and opens the connection front; *boundPort
    // receives the port.
    bool bind(const std::string& host, int port, int* boundPort, std::string* error);
    // Serves on the bound socket until stop(); false with the reason when serving failed or
    // could not start.
    bool run(std::string* error = nullptr);
    // Serves on a thread of its own; the destructor or stop() ends it.
    void runInBackground();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace zephyrant
