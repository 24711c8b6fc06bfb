// The result server's HTTP front: admission limits, whole-request reception under a deadline on one
// event thread, and a worker pool that only ever runs requests already received.
#include "server/http/connection_front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace zephyrant {
namespace {

using Clock = std::chrono::steady_clock;

const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

struct Connection {
    int fd = -1;
    std::string address;
    int port = 0;
    bool trusted = false;     // a trusted proxy: no per-address caps
    std::string buffer;       // received and not yet consumed by an earlier request
    size_t consumed = 0;      // bytes of `buffer` the worker's stream has read
    size_t requestBytes = 0;  // header and body of the current request; 0 until the header ends
    size_t reserved = 0;      // body bytes counted against the front's buffer budget
    bool kept = false;        // waits for a later request on a kept connection
    bool started = false;     // a byte of the current request has arrived
    bool continueSent = false;
    bool bodyUnread = false;  // too large to receive: the connection ends after the refusal
    Clock::time_point deadline;
    int served = 0;
};

enum class Step { kWait, kReady, kClose };

Clock::time_point after(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

// Waits until `fd` is ready for `events` or `deadline` passes.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        using std::chrono::milliseconds;
        const long long left =
            std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, static_cast<int>(std::min(left, 1000LL)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// Best effort on a non-blocking socket: a short answer fits the send buffer of a fresh connection.
void sendQuietly(int fd, const std::string& text) {
    (void)!send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// Closing with unread bytes makes the kernel reset the connection, and the client may lose a
// refusal already sent; what has arrived is read off first (bounded, never waiting).
void closeGently(int fd) {
    char scratch[16384];
    for (int i = 0; i < 8 && recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) > 0; ++i) {
    }
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

std::string refusal(int status, const char* reason, const std::string& text) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           (status == 503 ? "\r\nRetry-After: 5" : "") +
           "\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
           std::to_string(text.size() + 1) + "\r\n\r\n" + text + "\n";
}

bool peerOf(int fd, std::string* address, int* port) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
    char text[INET6_ADDRSTRLEN] = "";
    if (peer.ss_family == AF_INET) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&peer);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        *port = ntohs(v4->sin_port);
    } else if (peer.ss_family == AF_INET6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&peer);
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        *port = ntohs(v6->sin6_port);
    }
    *address = text;
    return true;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The end of the header block (after its first empty line, whatever its line endings), or npos
// while it has not arrived. A block with any bare LF is refused once it ends, so the HTTP library,
// which skips such lines and would read on for an end of its own, never sees one.
size_t headerEnd(const std::string& buffer) {
    const size_t lf = buffer.find("\n\n");
    const size_t crlf = buffer.find("\n\r\n");
    if (lf == std::string::npos && crlf == std::string::npos) return std::string::npos;
    if (crlf == std::string::npos || (lf != std::string::npos && lf < crlf)) return lf + 2;
    return crlf + 3;
}

bool bareLineFeed(const std::string& buffer, size_t end) {
    for (size_t at = buffer.find('\n'); at < end; at = buffer.find('\n', at + 1))
        if (at == 0 || buffer[at - 1] != '\r') return true;
    return false;
}

// The methods whose body the HTTP library reads to the end of the connection when the request
// gives no length: such a request is answered 411 at once instead.
bool bodyExpected(const std::string& header) {
    const std::string method = header.substr(0, header.find(' '));
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE" ||
           method == "PRI";
}

// Header values by lower-case name; only what framing needs.
struct Framing {
    bool chunked = false;
    bool expectContinue = false;
    bool badLength = false;
    bool hasLength = false;
    size_t contentLength = 0;
};

Framing framingOf(const std::string& header) {
    Framing framing;
    int lengths = 0;
    size_t line = header.find('\n');
    while (line != std::string::npos && line + 1 < header.size()) {
        const size_t next = header.find('\n', line + 1);
        const size_t stop = next == std::string::npos ? header.size() : next;
        const std::string text = header.substr(line + 1, stop - line - 1);
        line = next;
        const size_t colon = text.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = lower(text.substr(0, colon));
        std::string value = text.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        value.erase(value.find_last_not_of(" \t\r") + 1);
        if (name == "transfer-encoding") framing.chunked = true;
        if (name == "expect" && lower(value) == "100-continue") framing.expectContinue = true;
        if (name != "content-length") continue;
        ++lengths;
        const bool digits = value.find_first_not_of("0123456789") == std::string::npos;
        if (value.empty() || value.size() > 15 || !digits)
            framing.badLength = true;
        else
            framing.contentLength = std::stoull(value);
    }
    if (lengths > 1) framing.badLength = true;
    framing.hasLength = lengths > 0;
    return framing;
}

// The worker's view of a connection: the received request first, then the socket under the
// request's deadline (only a request the front could not frame reads further).
class FrontStream : public httplib::Stream {
public:
    FrontStream(Connection* connection, int writeTimeoutMs)
        : c(*connection), writeTimeoutMs(writeTimeoutMs) {}

    bool is_readable() const override {
        return c.consumed < c.buffer.size() || waitFor(c.fd, POLLIN, c.deadline);
    }
    bool is_writable() const override { return waitFor(c.fd, POLLOUT, after(writeTimeoutMs)); }

    ssize_t read(char* data, size_t size) override {
        if (c.consumed < c.buffer.size()) {
            const size_t count = std::min(size, c.buffer.size() - c.consumed);
            std::memcpy(data, c.buffer.data() + c.consumed, count);
            c.consumed += count;
            return static_cast<ssize_t>(count);
        }
        failed = true;  // what follows was not received by the front: never keep the connection
        if (!waitFor(c.fd, POLLIN, c.deadline)) return -1;
        return recv(c.fd, data, size, 0);
    }

    ssize_t write(const char* data, size_t size) override {
        // The front already answered the client's "Expect: 100-continue"; the library repeats it.
        if (!wrote && c.continueSent && size == sizeof kContinue - 1 &&
            std::memcmp(data, kContinue, size) == 0)
            return static_cast<ssize_t>(size);
        if (!wrote) writeDeadline = after(writeTimeoutMs);
        wrote = true;
        while (waitFor(c.fd, POLLOUT, writeDeadline)) {
            const ssize_t sent = send(c.fd, data, size, MSG_NOSIGNAL);
            if (sent >= 0 || (errno != EAGAIN && errno != EINTR)) return sent;
        }
        return -1;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = c.address;
        port = c.port;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip.clear();
        port = 0;
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        if (getsockname(c.fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return;
        char text[INET6_ADDRSTRLEN] = "";
        if (local.ss_family == AF_INET) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&local);
            inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            port = ntohs(v4->sin_port);
        }
        ip = text;
    }
    socket_t socket() const override { return c.fd; }

    bool failed = false;

private:
    Connection& c;
    int writeTimeoutMs;
    bool wrote = false;
    Clock::time_point writeDeadline;
};

}  // namespace

int defaultWorkerCount() {
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::min(16, std::max(4, 2 * processors));
}

struct GuardedHttpServer::Front {
    Front(GuardedHttpServer* server, const ConnectionLimits& limits,
          GuardedHttpServer::RefusalObserver refused)
        : server(server), limits(limits), refused(std::move(refused)) {}

    // The event sources: an epoll set and the wake-up event in it; false with the reason.
    bool open(std::string* error);
    bool isOpen() const { return epollFd >= 0; }
    // After open(): the receiving thread and the workers.
    void start();
    void stop();
    void admit(int fd);

private:
    void receiveLoop();
    void workLoop();
    Step receive(Connection* c);
    Step advance(Connection* c);
    Step refuse(Connection* c, int status, const char* reason, const std::string& text);
    void closeExpired();
    void serve(Connection* c);
    bool reserve(Connection* c, size_t bytes);
    void release(Connection* c);
    void finish(Connection* c);
    void handBack(Connection* c);
    void wake();

    GuardedHttpServer* server;
    ConnectionLimits limits;
    GuardedHttpServer::RefusalObserver refused;
    int epollFd = -1;
    int wakeFd = -1;
    std::thread receiver;
    std::vector<std::thread> workers;
    std::unordered_map<int, Connection*> waiting;  // the receiving thread's own

    std::mutex lock;  // guards everything below
    std::condition_variable readyToServe;
    std::deque<Connection*> incoming;  // admitted or handed back, for the receiving thread
    std::deque<Connection*> ready;     // received whole, for the workers
    std::map<std::string, int> perAddress;
    int total = 0;
    size_t buffered = 0;
    std::map<std::string, size_t> bufferedByAddress;
    bool stopping = false;
};

// Without these the receiving thread would spin on a failed epoll_wait and serve nothing.
bool GuardedHttpServer::Front::open(std::string* error) {
    const char* step = "epoll_create1";
    epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (epollFd >= 0) {
        step = "eventfd";
        wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    if (wakeFd >= 0) {
        step = "epoll_ctl";
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = wakeFd;
        if (epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &event) == 0) return true;
    }
    const int cause = errno;
    if (wakeFd >= 0) close(wakeFd);
    if (epollFd >= 0) close(epollFd);
    epollFd = wakeFd = -1;
    if (error) *error = std::string("cannot start the connection front: ") + step + ": " + std::strerror(cause);
    return false;
}

void GuardedHttpServer::Front::start() {
    receiver = std::thread([this] { receiveLoop(); });
    const int count = limits.workers > 0 ? limits.workers : defaultWorkerCount();
    for (int i = 0; i < count; ++i) workers.emplace_back([this] { workLoop(); });
}

void GuardedHttpServer::Front::stop() {
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake();
    readyToServe.notify_all();
    if (receiver.joinable()) receiver.join();
    for (std::thread& worker : workers) worker.join();
    workers.clear();
    for (auto& entry : waiting) finish(entry.second);
    waiting.clear();
    std::deque<Connection*> left;
    {
        std::lock_guard<std::mutex> guard(lock);
        left.swap(incoming);
        left.insert(left.end(), ready.begin(), ready.end());
        ready.clear();
    }
    for (Connection* c : left) finish(c);
    close(epollFd);
    close(wakeFd);
    epollFd = wakeFd = -1;
}

void GuardedHttpServer::Front::wake() {
    const uint64_t one = 1;
    (void)!::write(wakeFd, &one, sizeof one);
}

// On the accepting thread: a quick yes or no, never a wait.
void GuardedHttpServer::Front::admit(int fd) {
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    if (!peerOf(fd, &c->address, &c->port)) {
        close(fd);
        return;
    }
    c->trusted = limits.trustedProxies.contains(c->address);
    const char* full = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        int& mine = perAddress[c->address];
        if (stopping) full = "server stopping";
        else if (total >= limits.maxConnections) full = "too many connections";
        else if (mine >= limits.maxPerAddress && !c->trusted) full = "too many connections from this address";
        if (!full) {
            ++mine;
            ++total;
        } else if (mine == 0) {
            perAddress.erase(c->address);
        }
    }
    if (full) {
        if (refused) refused(c->address, 503, full);
        sendQuietly(fd, refusal(503, "Service Unavailable", full));
        closeGently(fd);
        return;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // An answer goes out in two writes (header, body); without this the second waits for the
    // client's delayed acknowledgement on a kept connection.
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    c->deadline = after(limits.requestDeadlineMs);
    {
        std::lock_guard<std::mutex> guard(lock);
        incoming.push_back(c.release());
    }
    wake();
}

void GuardedHttpServer::Front::receiveLoop() {
    std::vector<epoll_event> events(64);
    for (;;) {
        std::deque<Connection*> arrived;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (stopping) return;
            arrived.swap(incoming);
        }
        for (Connection* c : arrived) {
            const Step step = advance(c);  // a kept connection may hold its next request already
            if (step == Step::kClose) {
                finish(c);
            } else if (step == Step::kReady) {
                handBack(c);
            } else {
                epoll_event event{};
                event.events = EPOLLIN | EPOLLRDHUP;
                event.data.fd = c->fd;
                epoll_ctl(epollFd, EPOLL_CTL_ADD, c->fd, &event);
                waiting[c->fd] = c;
            }
        }
        const int count = epoll_wait(epollFd, events.data(), static_cast<int>(events.size()), 100);
        for (int i = 0; i < count; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wakeFd) {
                uint64_t value = 0;
                (void)!::read(wakeFd, &value, sizeof value);
                continue;
            }
            auto found = waiting.find(fd);
            if (found == waiting.end()) continue;
            Connection* c = found->second;
            const Step step = receive(c);
            if (step == Step::kWait) continue;
            epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
            waiting.erase(found);
            if (step == Step::kClose) finish(c);
            else handBack(c);
        }
        closeExpired();
    }
}

// Reads what has arrived, as far as the current request needs.
Step GuardedHttpServer::Front::receive(Connection* c) {
    char chunk[16384];
    for (;;) {
        size_t want = sizeof chunk;
        if (c->requestBytes > 0) want = std::min(want, c->requestBytes - c->buffer.size());
        if (want == 0) break;
        const ssize_t got = recv(c->fd, chunk, want, 0);
        if (got == 0) return Step::kClose;
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            if (errno == EINTR) continue;
            return Step::kClose;
        }
        c->buffer.append(chunk, static_cast<size_t>(got));
        const Step step = advance(c);
        if (step != Step::kWait) return step;
    }
    return advance(c);
}

// Decides from the bytes received so far: wait for more, run the request, or close.
Step GuardedHttpServer::Front::advance(Connection* c) {
    if (c->buffer.empty()) return Step::kWait;
    if (!c->started) {
        c->started = true;
        if (c->kept) c->deadline = after(limits.requestDeadlineMs);
    }
    if (c->requestBytes == 0) {
        const size_t end = headerEnd(c->buffer);
        const bool partial = end == std::string::npos;
        if (partial && c->buffer.size() <= limits.maxHeaderBytes) return Step::kWait;
        if (partial || end > limits.maxHeaderBytes)
            return refuse(c, 431, "Request Header Fields Too Large", "request header too large");
        if (bareLineFeed(c->buffer, end))
            return refuse(c, 400, "Bad Request", "header lines must end in CR LF");
        const std::string header = c->buffer.substr(0, end);
        const Framing framing = framingOf(header);
        if (framing.chunked || (!framing.hasLength && bodyExpected(header)))
            return refuse(c, 411, "Length Required", "a request body needs a Content-Length");
        if (framing.badLength) return refuse(c, 400, "Bad Request", "bad Content-Length");
        if (framing.contentLength > limits.maxBodyBytes) {
            c->requestBytes = end;  // the library refuses it on the header alone
            c->bodyUnread = true;
            return Step::kReady;
        }
        if (!reserve(c, framing.contentLength))
            return refuse(c, 503, "Service Unavailable", "server busy, try again");
        c->requestBytes = end + framing.contentLength;
        if (framing.expectContinue && c->buffer.size() < c->requestBytes) {
            sendQuietly(c->fd, kContinue);
            c->continueSent = true;
        }
    }
    return c->buffer.size() >= c->requestBytes ? Step::kReady : Step::kWait;
}

Step GuardedHttpServer::Front::refuse(Connection* c, int status, const char* reason,
                                      const std::string& text) {
    if (refused) refused(c->address, status, text);
    sendQuietly(c->fd, refusal(status, reason, text));
    return Step::kClose;
}

void GuardedHttpServer::Front::closeExpired() {
    const Clock::time_point now = Clock::now();
    for (auto it = waiting.begin(); it != waiting.end();) {
        Connection* c = it->second;
        if (c->deadline > now) {
            ++it;
            continue;
        }
        // An idle kept connection just ends; a request that did not arrive in time is told so.
        if (c->started) refuse(c, 408, "Request Timeout", "request not received in time");
        epoll_ctl(epollFd, EPOLL_CTL_DEL, c->fd, nullptr);
        it = waiting.erase(it);
        finish(c);
    }
}

void GuardedHttpServer::Front::handBack(Connection* c) {
    {
        std::lock_guard<std::mutex> guard(lock);
        ready.push_back(c);
    }
    readyToServe.notify_one();
}

void GuardedHttpServer::Front::workLoop() {
    for (;;) {
        Connection* c = nullptr;
        {
            std::unique_lock<std::mutex> guard(lock);
            readyToServe.wait(guard, [this] { return stopping || !ready.empty(); });
            if (stopping) return;
            c = ready.front();
            ready.pop_front();
        }
        serve(c);
    }
}

void GuardedHttpServer::Front::serve(Connection* c) {
    FrontStream stream(c, limits.writeTimeoutMs);
    const bool closeAfter = c->served + 1 >= limits.maxRequestsPerConnection;
    bool closed = false;
    const bool ok = server->serveRequest(stream, closeAfter, &closed);
    ++c->served;
    release(c);
    if (!ok || closed || closeAfter || stream.failed || c->bodyUnread) return finish(c);
    // The next request starts where the front framed this one ended, whatever the library read
    // of a request it refused part-way.
    c->buffer.erase(0, std::max(c->consumed, c->requestBytes));
    c->consumed = 0;
    c->requestBytes = 0;
    c->kept = true;
    c->started = false;
    c->continueSent = false;
    c->deadline = after(limits.keepAliveIdleMs);
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!stopping) {
            incoming.push_back(c);
            c = nullptr;
        }
    }
    if (c) finish(c);
    else wake();
}

// Counts a body against the budget in all and its address's share; false when either is spent.
bool GuardedHttpServer::Front::reserve(Connection* c, size_t bytes) {
    if (bytes == 0) return true;
    std::lock_guard<std::mutex> guard(lock);
    size_t& mine = bufferedByAddress[c->address];
    const bool share = !c->trusted && mine + bytes > limits.maxBufferedPerAddress;
    if (buffered + bytes > limits.maxBufferedBytes || share) {
        if (mine == 0) bufferedByAddress.erase(c->address);
        return false;
    }
    buffered += bytes;
    mine += bytes;
    c->reserved = bytes;
    return true;
}

void GuardedHttpServer::Front::release(Connection* c) {
    std::lock_guard<std::mutex> guard(lock);
    if (c->reserved == 0) return;
    buffered -= c->reserved;
    auto mine = bufferedByAddress.find(c->address);
    if (mine != bufferedByAddress.end() && (mine->second -= c->reserved) == 0)
        bufferedByAddress.erase(mine);
    c->reserved = 0;
}

void GuardedHttpServer::Front::finish(Connection* c) {
    release(c);
    closeGently(c->fd);
    {
        std::lock_guard<std::mutex> guard(lock);
        auto mine = perAddress.find(c->address);
        if (mine != perAddress.end() && --mine->second <= 0) perAddress.erase(mine);
        --total;
    }
    delete c;
}

namespace {

// The library hands every accepted socket to its task queue; this one admits it at once on the
// accepting thread, and lives exactly as long as one serving loop.
class FrontQueue : public httplib::TaskQueue {
public:
    explicit FrontQueue(GuardedHttpServer::Front* front) : front(front) {}
    // With no front (it could not start), the task's socket is closed at once.
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override;

private:
    GuardedHttpServer::Front* front;
};

}  // namespace

void FrontQueue::shutdown() {
    if (front) front->stop();
}

// A serving loop whose front cannot start ends before it accepts anything: stop() closes the
// listening socket the loop waits on.
GuardedHttpServer::GuardedHttpServer(const ConnectionLimits& limits) : limits(limits) {
    new_task_queue = [this] {
        startFailureText.clear();
        if ((!front || !front->isOpen()) && !open(&startFailureText)) {
            stop();
            return new FrontQueue(nullptr);
        }
        front->start();
        return new FrontQueue(front.get());
    };
}

bool GuardedHttpServer::open(std::string* error) {
    std::unique_ptr<Front> fresh(new Front(this, limits, refused));
    if (!fresh->open(error)) return false;
    front = std::move(fresh);
    return true;
}

GuardedHttpServer::~GuardedHttpServer() = default;

void GuardedHttpServer::setLimits(const ConnectionLimits& newLimits) { limits = newLimits; }

bool GuardedHttpServer::widenBacklog(int backlog) {
    const socket_t sock = svr_sock_;
    return sock != INVALID_SOCKET && ::listen(sock, backlog) == 0;
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    if (!front || !front->isOpen()) {
        close(sock);
        return false;
    }
    front->admit(sock);
    return true;
}

namespace {
thread_local std::chrono::steady_clock::time_point requestStart;
}  // namespace

std::chrono::steady_clock::time_point requestStartedAt() { return requestStart; }

bool GuardedHttpServer::serveRequest(httplib::Stream& stream, bool closeAfter, bool* closed) {
    requestStart = std::chrono::steady_clock::now();
    bool connectionClosed = false;
    const bool ok = process_request(stream, closeAfter, connectionClosed, nullptr);
    *closed = connectionClosed;
    return ok;
}

}  // namespace zephyrant
