// The result server: accepts uploads, shows results, lets their owners claim them into profiles.
#include "server/result_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "server/browse.h"
#include "server/pages/pages.h"
#include "server/server_metrics.h"
#include "server/shared_limits.h"
#include "submit/upload.h"

namespace zephyrant {
namespace {

const size_t kMaxPassword = 1024;

const char kText[] = "text/plain; charset=utf-8";
const char kHtml[] = "text/html; charset=utf-8";

void reject(httplib::Response& res, int status, const std::string& reason) {
    res.status = status;
    res.set_content(reason + "\n", kText);
}

void page(httplib::Response& res, int status, const std::string& html) {
    res.status = status;
    res.set_content(html, kHtml);
}

// How soon a client may try again after a 503: the database's deadline, rounded up a little.
const char kRetryAfterSeconds[] = "5";

void unavailable(httplib::Response& res) {
    res.set_header("Retry-After", kRetryAfterSeconds);
    page(res, 503, messagePage("Service unavailable",
                               "The server cannot answer this just now; try again in a few seconds."));
}

// A lookup that found nothing: 404, or 503 when the database did not answer.
void notFound(httplib::Response& res, const ResultStore& store) {
    if (store.lastLookupFailed()) return unavailable(res);
    page(res, 404, messagePage("Result not found", "There is no result with this number."));
}

void sendReply(httplib::Response& res, const BrowseReply& reply) {
    res.status = reply.status;
    if (reply.status == 503) res.set_header("Retry-After", kRetryAfterSeconds);
    if (!reply.attachmentName.empty())
        res.set_header("Content-Disposition", "attachment; filename=\"" + reply.attachmentName + "\"");
    res.set_content(reply.body, reply.contentType);
}

// A decimal number 0 .. INT_MAX written with digits only.
bool parseNumber(const std::string& text, int* value) {
    if (text.empty() || text.size() > 10) return false;
    long long number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    if (number > INT_MAX) return false;
    *value = static_cast<int>(number);
    return true;
}

bool validProfileName(const std::string& name) {
    if (name.empty() || !storableText(name, kMaxProfileNameBytes)) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// "1 MiB", "8 KB": how the limits are named in refusals.
std::string sizeText(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

// The HTTP library refuses an urlencoded form over its own, smaller limit before any handler runs.
std::string tooLargeReason(const httplib::Request& req, size_t maxBodyBytes) {
    const std::string type = req.get_header_value("Content-Type");
    if (type.rfind("application/x-www-form-urlencoded", 0) == 0)
        return "form body over " + sizeText(CPPHTTPLIB_FORM_URL_ENCODED_PAYLOAD_MAX_LENGTH);
    return "request body over " + sizeText(maxBodyBytes);
}

std::string defaultReason(int status, const httplib::Request& req, size_t maxBodyBytes) {
    switch (status) {
        case 400: return "bad request";
        case 404: return "not found";
        case 405: return "method not allowed";
        case 413: return tooLargeReason(req, maxBodyBytes);
        case 414: return "request address too long";
        default: return "request refused";
    }
}

// On every answer: no page of this server may be framed, run foreign scripts or be read as
// another type than it says.
void securityHeaders(httplib::Response& res) {
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; img-src 'self' data:; "
                   "form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "same-origin");
}

// True when the address's query string names one of `keys` (decoded as the library decodes).
bool queryNames(const httplib::Request& req, std::initializer_list<const char*> keys) {
    const size_t mark = req.target.find('?');
    if (mark == std::string::npos) return false;
    httplib::Params query;
    httplib::detail::parse_query_text(req.target.substr(mark + 1), query);
    for (const char* key : keys)
        if (query.count(key)) return true;
    return false;
}

// The problem the request being served on this thread ran into, for its log line.
struct Problem {
    LogLevel level = LogLevel::kInfo;
    std::string cause;  // empty: none
};
thread_local Problem problem;

void note(LogLevel level, const std::string& cause) {
    problem.level = level;
    problem.cause = cause;
}

// Every value of a header, comma-joined as a list header's repeated lines mean.
std::string allValues(const httplib::Request& req, const char* name) {
    std::string joined;
    const size_t count = req.get_header_value_count(name);
    for (size_t i = 0; i < count; ++i) joined += (i ? "," : "") + req.get_header_value(name, i);
    return joined;
}

// Password hashes at once, with a bounded queue: beyond it, or after waiting too long, no.
class HashGate {
public:
    HashGate(int running, int queued, int waitMs)
        : maxRunning(running), maxQueued(queued), waitMs(waitMs) {}
    bool enter() {
        std::unique_lock<std::mutex> guard(lock);
        if (running < maxRunning) {
            ++running;
            return true;
        }
        if (queued >= maxQueued) return false;
        ++queued;
        const bool turn = freed.wait_for(guard, std::chrono::milliseconds(waitMs),
                                         [this] { return running < maxRunning; });
        --queued;
        if (turn) ++running;
        return turn;
    }
    void leave() {
        {
            std::lock_guard<std::mutex> guard(lock);
            --running;
        }
        freed.notify_one();
    }

private:
    const int maxRunning, maxQueued, waitMs;
    std::mutex lock;
    std::condition_variable freed;
    int running = 0, queued = 0;
};

// Address reuse only: the library's default also sets SO_REUSEPORT, with which a second server on
// a busy port binds too and the kernel splits connections between the two databases.
void reuseAddressOnly(socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

}  // namespace

struct ResultServer::Impl {
    explicit Impl(const ServerConfig& config)
        : config(config),
          hashes(config.maxConcurrentHashes, config.maxQueuedHashes, config.hashWaitMs) {}

    ResultStore* store = nullptr;  // the caller's store, timed into metrics
    std::unique_ptr<ResultStore> timed;
    ServerConfig config;
    ServerMetrics metrics;
    RequestLog log{config.log, config.logSink};
    std::unique_ptr<SharedLimits> limits;  // over `store`, so counted calls are timed too
    HashGate hashes;
    GuardedHttpServer http;
    std::thread thread;
    std::atomic<bool> serving{false};

    void routes();
    // The client's address: the peer's, or the one a trusted proxy forwarded.
    std::string clientOf(const httplib::Request& req) const {
        if (config.trustedProxies.empty()) return req.remote_addr;
        return config.trustedProxies.clientAddress(req.remote_addr,
                                                   allValues(req, "X-Forwarded-For"));
    }
    void logAnswer(const httplib::Request& req, const httplib::Response& res);
    void health(httplib::Response& res);
    void submit(const httplib::Request& req, httplib::Response& res);
    void view(const httplib::Request& req, httplib::Response& res);
    void document(const httplib::Request& req, httplib::Response& res);
    void claim(const httplib::Request& req, httplib::Response& res);
    // The browser's lists, comparisons and API answers, made in browse.cpp.
    void browse(const httplib::Request& req, httplib::Response& res,
                BrowseReply (*make)(ResultStore&, const QueryParams&));

    bool loadResult(const httplib::Request& req, httplib::Response& res, StoredResult* stored,
                    DocumentSummary* summary);
    bool claimAllowed(httplib::Response& res, SharedLimits::Target kind,
                      const std::string& target, const std::string& client);
    void claimFailed(SharedLimits::Target kind, const std::string& target,
                     const std::string& client);
    bool checkKey(const httplib::Request& req, httplib::Response& res, int id);
    void addToProfile(const httplib::Request& req, httplib::Response& res, StoredResult* stored,
                      const DocumentSummary& summary);
    // False with *busy when no password hash could be started in time.
    bool checkPassword(const std::string& name, const std::string& password,
                       std::string* knownHash, std::string* newHash, std::string* refusal,
                       bool* busy);
};

void ResultServer::Impl::routes() {
    using Req = const httplib::Request&;
    using Res = httplib::Response&;
    http.Get("/healthz", [this](Req, Res res) { health(res); });
    http.Get("/metrics", [this](Req, Res res) {
        res.set_content(metrics.render(), "text/plain; version=0.0.4; charset=utf-8");
    });
    http.Post("/zephyrant2/submit_zephyrant2", [this](Req req, Res res) { submit(req, res); });
    http.Get("/zephyrant2/view", [this](Req req, Res res) { view(req, res); });
    http.Get("/zephyrant2/document", [this](Req req, Res res) { document(req, res); });
    http.Get("/zephyrant2/claim/", [this](Req req, Res res) { claim(req, res); });
    http.Post("/zephyrant2/claim/", [this](Req req, Res res) { claim(req, res); });
    http.Get("/zephyrant2/profile", [this](Req req, Res res) { browse(req, res, profileReply); });
    http.Get("/", [this](Req req, Res res) { browse(req, res, searchReply); });
    http.Get("/search", [this](Req req, Res res) { browse(req, res, searchReply); });
    http.Get("/compare", [this](Req req, Res res) { browse(req, res, compareReply); });
    http.Get("/api/search", [this](Req req, Res res) { browse(req, res, apiSearchReply); });
    http.Get("/api/results", [this](Req req, Res res) { browse(req, res, apiSearchReply); });
    http.Get("/api/search.csv", [this](Req req, Res res) { browse(req, res, apiSearchCsvReply); });
    http.Get("/api/compare", [this](Req req, Res res) { browse(req, res, apiCompareReply); });
    http.Get("/api/profile", [this](Req req, Res res) { browse(req, res, apiProfileReply); });
    http.Get("/api/profile.csv", [this](Req req, Res res) { browse(req, res, apiProfileCsvReply); });
    http.Get("/api/compare.csv",
             [this](Req req, Res res) { browse(req, res, apiCompareCsvReply); });
    http.Get(R"(/api/results/([^/]*)\.csv)", [this](Req req, Res res) {
        sendReply(res, apiResultCsvReply(*store, req.matches[1]));
    });
    http.Get(R"(/api/results/([^/]*))", [this](Req req, Res res) {
        sendReply(res, apiResultReply(*store, req.matches[1]));
    });
    http.set_payload_max_length(config.maxBodyBytes);
    ConnectionLimits limits = config.connections;
    limits.maxBodyBytes = config.maxBodyBytes;
    limits.trustedProxies = config.trustedProxies;
    http.setLimits(limits);
    http.set_keep_alive_timeout(std::max(1, (limits.keepAliveIdleMs + 999) / 1000));
    http.set_keep_alive_max_count(static_cast<size_t>(limits.maxRequestsPerConnection));
    http.set_socket_options(reuseAddressOnly);
    // Replies go out in more than one write; without this, each kept-alive request waits for
    // the client's delayed acknowledgement (tens of milliseconds).
    http.set_tcp_nodelay(true);
    const size_t maxBody = config.maxBodyBytes;
    // Counted before the answer is written, so that a client that has it sees it counted.
    http.set_post_routing_handler([this, maxBody](Req req, Res res) {
        securityHeaders(res);
        metrics.answered(res.status);
        const bool upload = req.path == "/zephyrant2/submit_zephyrant2";
        if (res.status == 429)
            metrics.limited(upload ? ServerMetrics::Limit::kUpload : ServerMetrics::Limit::kClaim);
        if (res.status == 413 && upload && problem.cause.empty()) {  // refused before the handler
            metrics.uploaded(false);
            note(LogLevel::kWarn, "upload refused: " + tooLargeReason(req, maxBody));
        }
    });
    http.set_error_handler([maxBody](Req req, Res res) {
        if (!res.body.empty()) return;
        res.set_content(defaultReason(res.status, req, maxBody) + "\n", kText);
    });
    // Refusals of the front: no request was parsed, so there is no method or path to log.
    http.setRefusalObserver([this](const std::string& peer, int status, const std::string& why) {
        metrics.answered(status);
        log.problem(LogLevel::kWarn, peer, "-", "-", "refused with " + std::to_string(status) +
                                                         ": " + why);
    });
    http.set_logger([this](Req req, const httplib::Response& res) { logAnswer(req, res); });
}

// After each answer is written, on the thread that made it; the log line goes out after the
// answer so that writing it never delays one.
void ResultServer::Impl::logAnswer(const httplib::Request& req, const httplib::Response& res) {
    if (problem.cause.empty() && res.status == 503 && store->lastLookupFailed())
        note(LogLevel::kError, "database did not answer within its deadline or failed");
    const std::string client = clientOf(req);
    const double ms = std::chrono::duration<double, std::milli>(
        std::chrono::steady_clock::now() - requestStartedAt()).count();
    log.access(client, req.method, req.target, res.status, res.body.size(), ms);
    if (!problem.cause.empty())
        log.problem(problem.level, client, req.method, req.target, problem.cause);
    problem = Problem();
}

// Answers 200 when the database answers a lookup by key within its deadline; a proxy takes the
// server out of its pool on 503.
void ResultServer::Impl::health(httplib::Response& res) {
    int key = 0;
    std::string profile;
    store->findClaimInfo(0, &key, &profile);  // no result 0: one index probe
    if (!store->lastLookupFailed()) return res.set_content("ok\n", kText);
    note(LogLevel::kError, "health check: database did not answer within its deadline or failed");
    res.status = 503;
    res.set_header("Retry-After", kRetryAfterSeconds);
    res.set_content("database unavailable\n", kText);
}

SubmitReply handleSubmission(ResultStore* store, const ServerConfig& config,
                             const std::string& xml, const std::string& hash) {
    if (xml.size() > config.maxBodyBytes)
        return {413, "request body over " + sizeText(config.maxBodyBytes) + "\n"};
    // In order of cost: the linear scan bounds what the hash and the one parse can take.
    std::string error;
    if (!scanDocumentShape(xml, config.documentBounds, &error)) return {400, error + "\n"};
    if (hash != calculate_hash(xml)) return {400, "hash does not match the document\n"};
    DocumentSummary summary;
    bool checksumOk = false;
    if (!readUpload(xml, config.documentBounds, &summary, &checksumOk, &error))
        return {400, error + "\n"};
    if (!checksumOk) return {400, "document checksum does not match\n"};
    int id = 0;
    const int key = randomResultKey();
    if (!store->addResult(xml, summary, key, &id, &error))
        return {503, "result could not be stored\n"};
    return {200, std::to_string(id) + " " + std::to_string(key) + "\n"};
}

void ResultServer::Impl::submit(const httplib::Request& req, httplib::Response& res) {
    // The whole body as received (the library keeps a form's parts apart from req.body); the
    // front has checked the length is a number within the body limit.
    const size_t bytes = std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10);
    switch (limits->mayUpload(clientOf(req), bytes)) {
        case SharedLimits::Verdict::kAllowed:
            break;
        case SharedLimits::Verdict::kRefused:
            note(LogLevel::kWarn, "upload refused: upload quota of this address used up");
            metrics.uploaded(false);
            res.set_header("Retry-After", "3600");
            return reject(res, 429, "upload quota of this address used up; try again later");
        case SharedLimits::Verdict::kUnavailable:
            note(LogLevel::kError, "upload not served: the upload quota could not be counted");
            metrics.uploaded(false);
            res.set_header("Retry-After", kRetryAfterSeconds);
            return reject(res, 503, "result could not be stored");
    }
    SubmitReply reply{400, ""};
    if (!req.is_multipart_form_data()) {
        reply.body = "expected a multipart form\n";
    } else if (!req.has_file("document")) {
        reply.body = "missing part \"document\"\n";
    } else if (!req.has_file("hash")) {
        reply.body = "missing part \"hash\"\n";
    } else {
        reply = handleSubmission(store, config, req.get_file_value("document").content,
                                 req.get_file_value("hash").content);
    }
    metrics.uploaded(reply.status == 200);
    if (reply.status != 200) {
        note(reply.status == 503 ? LogLevel::kError : LogLevel::kWarn,
             "upload refused: " + reply.body.substr(0, reply.body.size() - 1));
    }
    res.status = reply.status;
    if (reply.status == 503) res.set_header("Retry-After", kRetryAfterSeconds);
    res.set_content(reply.body, kText);
}

bool ResultServer::Impl::loadResult(const httplib::Request& req, httplib::Response& res,
                                    StoredResult* stored, DocumentSummary* summary) {
    int id = 0;
    const bool found = parseNumber(req.get_param_value("id"), &id) && store->findResult(id, stored);
    if (!found) {
        notFound(res, *store);
        return false;
    }
    *summary = stored->summary;
    return true;
}

void ResultServer::Impl::view(const httplib::Request& req, httplib::Response& res) {
    StoredResult stored;
    DocumentSummary summary;
    if (loadResult(req, res, &stored, &summary))
        page(res, 200, viewPage(stored, summary, standingHtml(*store, stored)));
}

void ResultServer::Impl::document(const httplib::Request& req, httplib::Response& res) {
    int id = 0;
    std::string xml;
    if (!parseNumber(req.get_param_value("id"), &id) || !store->findDocument(id, &xml))
        return notFound(res, *store);
    res.set_header("Content-Disposition",
                   "attachment; filename=\"zephyrant-result-" + std::to_string(id) + ".xml\"");
    res.set_content(xml, "application/xml");
}

void tooManyAttempts(httplib::Response& res, const ClaimLimits& limits) {
    res.set_header("Retry-After", std::to_string(limits.window.count()));
    page(res, 429, messagePage("Too many attempts",
        "Too many failed claims from this address; try again later."));
}

// Answers a claim the limits do not allow (429), or cannot decide on (503: a guess that could
// not be counted is never let through); true when it may go on.
bool ResultServer::Impl::claimAllowed(httplib::Response& res, SharedLimits::Target kind,
                                      const std::string& target, const std::string& client) {
    const char* what = kind == SharedLimits::Target::kResult ? "result " : "a profile";
    const std::string named = kind == SharedLimits::Target::kResult ? what + target : what;
    switch (limits->mayClaim(kind, target, client)) {
        case SharedLimits::Verdict::kAllowed:
            return true;
        case SharedLimits::Verdict::kRefused:
            note(LogLevel::kWarn, "claim refused: too many failed claims on " + named +
                                      " or in all from this address");
            tooManyAttempts(res, config.claims);
            return false;
        case SharedLimits::Verdict::kUnavailable:
            break;
    }
    note(LogLevel::kError, "claim not served: failed claims could not be read from the database");
    unavailable(res);
    return false;
}

void ResultServer::Impl::claimFailed(SharedLimits::Target kind, const std::string& target,
                                     const std::string& client) {
    if (!limits->claimFailed(kind, target, client))
        note(LogLevel::kError, problem.cause + "; the failure could not be counted in the database");
}

// The key is checked with one small query before the stored document is read, and every wrong key
// counts against the result, the pair of result and client address, and the address.
bool ResultServer::Impl::checkKey(const httplib::Request& req, httplib::Response& res, int id) {
    int storedKey = 0;
    std::string profile;
    if (!store->findClaimInfo(id, &storedKey, &profile)) {
        notFound(res, *store);
        return false;
    }
    const std::string result = std::to_string(id);
    const std::string client = clientOf(req);
    if (!claimAllowed(res, SharedLimits::Target::kResult, result, client)) return false;
    int key = 0;
    if (parseNumber(req.get_param_value("key"), &key) && key == storedKey) return true;
    note(LogLevel::kWarn, "claim refused: wrong key for result " + result);
    claimFailed(SharedLimits::Target::kResult, result, client);
    page(res, 403, messagePage("Wrong key", "The key does not belong to this result."));
    return false;
}

void ResultServer::Impl::claim(const httplib::Request& req, httplib::Response& res) {
    int id = 0;
    if (!parseNumber(req.get_param_value("id"), &id))
        return page(res, 404, messagePage("Result not found", "There is no result with this number."));
    if (!checkKey(req, res, id)) return;
    StoredResult stored;
    DocumentSummary summary;
    if (!loadResult(req, res, &stored, &summary)) return;
    if (req.method != "POST") return page(res, 200, claimPage(stored, summary, std::string()));
    if (!stored.profile.empty())
        return page(res, 409, claimPage(stored, summary, "This result has already been claimed."));
    addToProfile(req, res, &stored, summary);
}

bool ResultServer::Impl::checkPassword(const std::string& name, const std::string& password,
                                       std::string* knownHash, std::string* newHash,
                                       std::string* refusal, bool* busy) {
    const bool known = store->findProfileHash(name, knownHash);
    if (!known) knownHash->clear();
    if (!known && store->lastLookupFailed()) return false;  // not a new profile: unknown just now
    if (!hashes.enter()) {
        *busy = true;
        return false;
    }
    bool ok = false;
    if (known) ok = passwordMatches(password, *knownHash);
    else ok = hashPassword(password, config.passwordCost, newHash);
    hashes.leave();
    if (!ok) *refusal = known ? "Wrong password for this profile." : "The password could not be stored.";
    return ok;
}

void ResultServer::Impl::addToProfile(const httplib::Request& req, httplib::Response& res,
                                      StoredResult* stored, const DocumentSummary& summary) {
    // Credentials in an address end up in logs and histories: only the form body may carry them.
    if (queryNames(req, {"profile", "password"}))
        return page(res, 400, claimPage(*stored, summary,
            "Send the profile name and password in the form, not in the address."));
    const std::string name = req.get_param_value("profile");
    const std::string password = req.get_param_value("password");
    if (!validProfileName(name) || password.empty() || password.size() > kMaxPassword)
        return page(res, 400, claimPage(*stored, summary,
            "Give a profile name of 1 to 64 characters and a password."));
    const std::string client = clientOf(req);
    if (!claimAllowed(res, SharedLimits::Target::kProfile, name, client)) return;
    std::string knownHash, newHash, refusal;
    bool busy = false;
    if (!checkPassword(name, password, &knownHash, &newHash, &refusal, &busy)) {
        if (busy) note(LogLevel::kError, "claim not served: no password hash could start in time");
        if (busy || store->lastLookupFailed()) return unavailable(res);
        note(knownHash.empty() ? LogLevel::kError : LogLevel::kWarn, "claim refused: " + refusal);
        // A wrong password, not a failure to store one.
        if (!knownHash.empty()) claimFailed(SharedLimits::Target::kProfile, name, client);
        return page(res, 403, claimPage(*stored, summary, refusal));
    }
    switch (store->claim(stored->id, stored->key, name, knownHash, newHash)) {
        case ClaimOutcome::kClaimed:
            stored->profile = name;
            return page(res, 200, claimPage(*stored, summary, "Result added to profile " + name + "."));
        case ClaimOutcome::kWrongKey:
            return page(res, 403, messagePage("Wrong key", "The key does not belong to this result."));
        case ClaimOutcome::kUnknownResult:
            return page(res, 404, messagePage("Result not found", "There is no result with this number."));
        case ClaimOutcome::kAlreadyClaimed:
        case ClaimOutcome::kProfileChanged:
            return page(res, 409, claimPage(*stored, summary,
                "The result or the profile changed meanwhile; reload and try again."));
        case ClaimOutcome::kFailed:
            break;
    }
    note(LogLevel::kError, "claim not stored: the database failed or passed its deadline");
    res.set_header("Retry-After", kRetryAfterSeconds);
    page(res, 503, messagePage("Not saved", "The claim could not be stored just now; try again."));
}

void ResultServer::Impl::browse(const httplib::Request& req, httplib::Response& res,
                                BrowseReply (*make)(ResultStore&, const QueryParams&)) {
    sendReply(res, make(*store, req.params));
}

ResultServer::ResultServer(ResultStore* store, const ServerConfig& config) : impl(new Impl(config)) {
    impl->timed = timedStore(store, &impl->metrics);
    impl->store = impl->timed.get();
    impl->limits.reset(new SharedLimits(impl->store, config.claims, config.uploadQuotaBytesPerHour));
    impl->routes();
}

ResultServer::~ResultServer() {
    stop();
    if (impl->thread.joinable()) impl->thread.join();
}

// httplib's stop() only acts on a server that is already accepting, so keep asking until the
// serving loop has ended (bounded: it starts within moments of being launched).
void ResultServer::stop() {
    for (int attempt = 0; impl->serving && attempt < 5000; ++attempt) {
        impl->http.stop();
        if (!impl->serving) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool ResultServer::bind(const std::string& host, int port, int* boundPort, std::string* error) {
    errno = 0;
    int bound = port == 0 ? impl->http.bind_to_any_port(host.c_str())
                          : (impl->http.bind_to_port(host.c_str(), port) ? port : -1);
    if (bound <= 0) {
        const int cause = errno;
        if (error) {
            *error = "cannot listen on " + host + ":" + std::to_string(port);
            if (cause == EADDRINUSE) *error += ": the port is in use by another program";
            else if (cause != 0) *error += std::string(": ") + std::strerror(cause);
        }
        return false;
    }
    impl->http.widenBacklog(impl->config.connections.maxConnections);
    if (!impl->http.open(error)) return false;
    *boundPort = bound;
    return true;
}

bool ResultServer::run(std::string* error) {
    impl->serving = true;
    const bool ok = impl->http.listen_after_bind();
    impl->serving = false;
    const std::string& failure = impl->http.startFailure();
    if (error) *error = !failure.empty() ? failure : ok ? "" : "the listening socket failed";
    return ok && failure.empty();
}

void ResultServer::runInBackground() {
    impl->serving = true;
    impl->thread = std::thread([this] {
        impl->http.listen_after_bind();
        impl->serving = false;
    });
}

}  // namespace zephyrant
