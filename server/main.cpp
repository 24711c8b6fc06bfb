// zephyrant-server: command line, start-up and orderly shutdown of the result server.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "cli/program.h"
#include "framework/out_of_memory.h"
#include "server/result_server.h"

namespace {

using namespace zephyrant;

// Defaults apply to any flag left out. `deadlines` and `config` are passed on unchanged to
// openResultStore and the ResultServer constructor.
struct Options {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string database = "results.db";
    StoreDeadlines deadlines;
    ServerConfig config;
};

// One text serves both cases: standard output for --help, standard error after a bad option.
void printUsage(std::ostream& out) {
    out << "Usage: zephyrant-server [ --listen HOST:PORT ] [ --database FILE|URI ]\n"
           "                        [ --db-timeout MS ] [ --db-connect-timeout MS ]\n"
           "                        [ --upload-quota MIB ] [ --trusted-proxy ADDR[,ADDR...] ]\n"
           "                        [ --log-level error|warn|info ] [ --access-log on|off ]\n"
           "       zephyrant-server --help | --version\n\n"
           "    --listen HOST:PORT    address to serve on (default 127.0.0.1:8080;\n"
           "                          port 0 picks a free port)\n"
           "    --database FILE       SQLite database of results (default results.db)\n"
           "    --database URI        PostgreSQL database of results, as a libpq connection\n"
           "                          URI (postgresql://USER@HOST/NAME or postgres://...)\n"
           "    --db-timeout MS       longest wait for one database statement (default 5000)\n"
           "    --db-connect-timeout MS\n"
           "                          longest wait for a database connection (default 3000)\n"
           "    --upload-quota MIB    upload bytes one client address may send in an hour\n"
           "                          (default 256)\n"
           "    --trusted-proxy ADDR[,ADDR...]\n"
           "                          proxies (addresses or networks ADDR/BITS) whose\n"
           "                          X-Forwarded-For names the client (default none)\n"
           "    --log-level LEVEL     problems logged to standard error: error, warn, or\n"
           "                          info (also one line per request; default info)\n"
           "    --access-log on|off   one line per request at level info (default on)\n"
           "    --help                print this message\n"
           "    --version             print the version\n";
}

// The split is at the last colon, so IPv6 hosts keep their own colons. For example, "[::1]:8080"
// splits at index 5 into host "[::1]" and port "8080", and the host then loses its brackets. The
// port and host are stored before the range check. A false return still ends the program through
// the bad-option branch.
bool parseListen(const std::string& text, Options* options) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    const std::string port = text.substr(colon + 1);
    // At most five digits keeps std::stoi far from overflow. Values from 65536 to 99999 pass here
    // and fail the final check.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    options->port = std::stoi(port);
    options->host = text.substr(0, colon);
    // The brackets come off only when something is inside them, so "[]" is kept as written.
    if (options->host.size() > 2 && options->host.front() == '[' && options->host.back() == ']')
        options->host = options->host.substr(1, options->host.size() - 2);
    return options->port <= 65535;
}

// 1 to `maximum` (at most 7 digits), digits only.
bool parseNumberUpTo(const std::string& text, int maximum, int* value) {
    // Seven digits is at most 9999999, so std::stoi cannot overflow an int. A leading sign is
    // rejected because only digits are allowed.
    if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int number = std::stoi(text);
    if (number < 1 || number > maximum) return false;
    *value = number;
    return true;
}

const int kMaxMilliseconds = 600000;  // 10 minutes
// The largest quota in MiB, 1048576. Shifted left by 20 in size_t, that is 2^40 bytes per hour.
const int kMaxQuotaMiB = 1 << 20;

// 0: go on; otherwise the exit status + 1.
int parseOptions(int argc, char** argv, Options* options) {
    // The quota in MiB, held here until it is converted to bytes.
    int quota = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Returning 1 makes main exit with status 0, since main subtracts one from any nonzero
        // result.
        if (option == "--help") return printUsage(std::cout), 1;
        // The same text as "zephyrant --version": both programs come from one build.
        if (option == "--version") return std::cout << versionText() << "\n", 1;
        // If an option lacks its value, or its value fails its check, no branch below matches. The
        // option then falls to the final branch and is reported as a bad option.
        const bool hasValue = i + 1 < argc;
        if (option == "--listen" && hasValue && parseListen(argv[i + 1], options)) {
            ++i;
        } else if (option == "--database" && hasValue && argv[i + 1][0] != '\0') {
            options->database = argv[++i];
        } else if (option == "--db-timeout" && hasValue &&
                   parseNumberUpTo(argv[i + 1], kMaxMilliseconds, &options->deadlines.statementMs)) {
            ++i;
        } else if (option == "--upload-quota" && hasValue &&
                   parseNumberUpTo(argv[i + 1], kMaxQuotaMiB, &quota)) {
            // MiB to bytes; for example, the default 256 becomes 256 << 20 = 268435456.
            options->config.uploadQuotaBytesPerHour = static_cast<size_t>(quota) << 20;
            ++i;
        } else if (option == "--trusted-proxy" && hasValue) {
            std::string error;
            // The list is consumed even when it fails to parse. Returning 3 gives exit status 2,
            // the same as any other usage error.
            if (!options->config.trustedProxies.parse(argv[++i], &error)) {
                std::cerr << "zephyrant-server: --trusted-proxy: " << error << "\n";
                return 3;
            }
        } else if (option == "--log-level" && hasValue &&
                   parseLogLevel(argv[i + 1], &options->config.log.level)) {
            ++i;
        } else if (option == "--access-log" && hasValue &&
                   (std::strcmp(argv[i + 1], "on") == 0 || std::strcmp(argv[i + 1], "off") == 0)) {
            // The earlier test already limited the value to "on" or "off", so anything but "on"
            // means off.
            options->config.log.accessLog = std::strcmp(argv[++i], "on") == 0;
        } else if (option == "--db-connect-timeout" && hasValue &&
                   parseNumberUpTo(argv[i + 1], kMaxMilliseconds, &options->deadlines.connectMs)) {
            ++i;
        } else {
            std::cerr << "zephyrant-server: bad option \"" << option << "\"\n";
            return printUsage(std::cerr), 3;
        }
    }
    // Every argument was consumed, so main goes on to start the server.
    return 0;
}

// Ends the server on SIGINT or SIGTERM; the signals are blocked in every thread and taken here.
void stopOnSignal(ResultServer* server, sigset_t signals) {
    // Waits until SIGINT or SIGTERM is pending. The received signal number is not used.
    int received = 0;
    sigwait(&signals, &received);
    server->stop();
}

}  // namespace

int main(int argc, char** argv) {
    installOutOfMemoryHandler("zephyrant-server");
    Options options;
    // parseOptions returns the exit status plus one, so here 1 becomes status 0 (help or version)
    // and 3 becomes status 2 (bad usage).
    if (int status = parseOptions(argc, argv, &options)) return status - 1;
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // The signals are blocked before the store, the server or the watcher thread exist. Every
    // thread created later inherits this mask, so the signals can only be taken by sigwait in the
    // watcher.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // With SIGPIPE ignored, writing to a socket the peer has closed returns an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    std::unique_ptr<ResultStore> store;
    initDocumentReader();
    // If libsodium fails to initialise, no store is opened and `store` stays empty.
    if (!initSecrets()) error = "libsodium cannot be initialised";
    else store = openResultStore(options.database, &error, options.deadlines);
    // The server is constructed even after an error, possibly with a null store. It is bound and
    // run only when `error` is still empty.
    ResultServer server(store.get(), options.config);
    int port = 0;
    // `port` receives the port actually bound, which differs from options.port when that is 0.
    if (error.empty()) server.bind(options.host, options.port, &port, &error);
    if (!error.empty()) {
        std::cerr << "zephyrant-server: " << error << "\n";
        return 1;
    }
    std::cout << "zephyrant-server: listening on " << options.host << ":" << port << std::endl;
    // The watcher starts only once binding has succeeded. It holds a pointer to `server`, which
    // lives until main returns.
    std::thread signalWatcher(stopOnSignal, &server, signals);
    const bool served = server.run(&error);
    // Release the watcher (if no signal did) before the server is destroyed under it.
    kill(getpid(), SIGTERM);
    // Joining before main returns keeps the watcher from calling stop after `server` is destroyed.
    signalWatcher.join();
    if (!served) std::cerr << "zephyrant-server: " << error << "\n";
    return served ? 0 : 1;
}
