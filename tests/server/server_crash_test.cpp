// The result server's database after the server process is killed in the middle of uploads.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "submit/upload_internal.h"
#include "tests/support/engine_test.h"
#include "tests/support/loopback.h"
#include "tests/support/sample_document.h"

namespace zephyrant {
namespace {

// A zephyrant-server process on a free loopback port.
struct ServerProcess {
    // -1 means no child is running; stop() signals only when pid is positive, so a failed start or
    // a second stop sends nothing.
    pid_t pid = -1;
    int port = 0;

    // Asks for port 0 so the system picks a free port, then reads the first line the child prints
    // and takes the digits after its last colon as the port; a line ending in ":41523" gives
    // 41523.
    bool start(const std::string& database) {
        int out[2];
        if (pipe(out) != 0) return false;
        pid = fork();
        if (pid == 0) {
            // The child's stdout becomes the pipe's write end, so the parent can read the line
            // that names the port.
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            execl(ZEPHYRANT_SERVER_BINARY, "zephyrant-server", "--listen", "127.0.0.1:0",
                  "--database", database.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails; _exit ends the child without running the parent's exit
            // handlers or test teardown.
            _exit(127);
        }
        // The parent drops its copy of the write end so that, once the child exits, the read end
        // reports end of file instead of waiting.
        close(out[1]);
        const std::string line = readLine(out[0]);
        close(out[0]);
        const size_t colon = line.rfind(':');
        // No colon or no digits gives port 0, and start() reports failure.
        port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
        return port > 0;
    }
    static std::string readLine(int fd) {
        std::string line;
        char c;
        pollfd entry{fd, POLLIN, 0};
        // Reads one byte at a time so nothing after the newline is taken; stops at 200 bytes, a
        // newline, end of file, a read error, or 10 s without data.
        while (line.size() < 200 && poll(&entry, 1, 10000) == 1 && read(fd, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    int stop(int signal) {
        int status = 0;
        // Waits only when the signal was delivered; the returned status is what the SIGTERM check
        // below inspects.
        if (pid > 0 && kill(pid, signal) == 0) waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }
    // Kills any server still running, so a failed assertion leaves no process behind.
    ~ServerProcess() { stop(SIGKILL); }
};

std::string integrityOf(const std::string& database) {
    sqlite3* db = nullptr;
    sqlite3_open(database.c_str(), &db);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    std::string result = sqlite3_step(check) == SQLITE_ROW
                             ? reinterpret_cast<const char*>(sqlite3_column_text(check, 0)) : "?";
    sqlite3_finalize(check);
    sqlite3_close(db);
    return result;
}

class ServerCrashTest : public testkit::EngineTest {};

TEST_P(ServerCrashTest, AcknowledgedUploadsSurviveAKill) {
    testkit::TempDir dir;
    std::string database, error;
    ASSERT_TRUE(testkit::freshStoreLocation(GetParam(), dir.path, &database, &error)) << error;
    ServerProcess server;
    ASSERT_TRUE(server.start(database));

    std::mutex lock;
    // Only uploads that sendResultTo reported as stored are recorded, keyed by the returned result
    // id; the lock guards it across the four threads.
    std::map<int, std::string> acknowledged;  // result number -> document
    std::vector<std::thread> uploaders;
    for (int t = 0; t < 4; ++t) {
        uploaders.emplace_back([&, t] {
            UploadTarget target;
            target.host = "127.0.0.1:" + std::to_string(server.port);
            target.connectTimeoutMs = 2000;
            target.totalTimeoutMs = 5000;
            for (int i = 0; i < 300; ++i) {
                testkit::SampleOptions options;
                // Gives every upload its own score, so every document differs: thread 2's eighth
                // upload has score 2007.
                options.score = t * 1000 + i;
                const std::string document = testkit::sampleDocument(options);
                int id = 0, key = 0;
                std::string message, claimUrl;
                // A thread stops at its first failed upload, which is what happens once the server
                // has been killed.
                if (!sendResultTo(target, document, &id, &key, &message, &claimUrl)) return;
                std::lock_guard<std::mutex> guard(lock);
                acknowledged[id] = document;
            }
        });
    }
    // Waits up to 1000 × 10 ms, about 10 s, for 40 acknowledged uploads, then kills the server
    // while the other threads are still sending.
    for (int wait = 0; wait < 1000; ++wait) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (acknowledged.size() >= 40) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // SIGKILL gives the server no chance to finish writes or close the database.
    server.stop(SIGKILL);
    for (std::thread& thread : uploaders) thread.join();
    ASSERT_GE(acknowledged.size(), 40u);

    // A new process on the same database must serve every acknowledged document byte for byte.
    ServerProcess restarted;
    ASSERT_TRUE(restarted.start(database));
    httplib::Client client("127.0.0.1", restarted.port);
    for (const auto& entry : acknowledged) {
        auto res = client.Get(("/zephyrant2/document?id=" + std::to_string(entry.first)).c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << entry.first;
        EXPECT_EQ(res->body, entry.second) << entry.first;
    }
    // After the checks, SIGTERM must end the server with exit status 0.
    const int status = restarted.stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The integrity check reads the file with SQLite, so it runs only for that engine.
    if (GetParam() == testkit::StoreEngine::kSqlite) {
        EXPECT_EQ(integrityOf(database), "ok");
    }
}

ZEPHYRANT_ON_EVERY_ENGINE(ServerCrashTest);

}  // namespace
}  // namespace zephyrant
