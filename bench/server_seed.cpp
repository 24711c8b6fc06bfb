// bench_server_seed HOST:PORT COUNT CLIENTS: uploads COUNT signed result documents to a result
// server from CLIENTS threads at once and reports uploads per second; fails unless every upload
// was acknowledged with an id of its own. Documents are made before the clock starts.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "submit/upload_internal.h"
#include "tests/support/sample_document.h"

namespace {

const int kProcessors = 40;

// Forty processors with scores spread over 500 .. 3499, the same for every run.
std::vector<std::string> makeDocuments(int count) {
    std::vector<std::string> documents;
    unsigned state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        zephyrant::testkit::SampleOptions options;
        options.processor = "Bench Processor " + std::to_string(i % kProcessors);
        options.score = 500 + static_cast<int>((state >> 8) % 3000);
        documents.push_back(zephyrant::testkit::sampleDocument(options));
    }
    return documents;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_server_seed HOST:PORT COUNT CLIENTS\n");
        return 2;
    }
    const int count = std::atoi(argv[2]), clients = std::atoi(argv[3]);
    if (count < 1 || clients < 1 || clients > 256) return 2;
    zephyrant::initDocumentReader();
    const std::vector<std::string> documents = makeDocuments(count);
    std::vector<std::vector<int>> ids(clients);
    std::vector<int> failures(clients, 0);
    std::string firstFailure;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&, t] {
            zephyrant::UploadTarget target;
            target.host = argv[1];
            target.totalTimeoutMs = 30000;
            for (int i = t; i < count; i += clients) {
                int id = 0, key = 0;
                std::string message, claimUrl;
                if (zephyrant::sendResultTo(target, documents[i], &id, &key, &message, &claimUrl))
                    ids[t].push_back(id);
                else if (failures[t]++ == 0 && t == 0)
                    firstFailure = message;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::set<int> distinct;
    int failed = 0;
    for (int t = 0; t < clients; ++t) {
        distinct.insert(ids[t].begin(), ids[t].end());
        failed += failures[t];
    }
    std::printf("uploads: %d in %.2f s from %d clients: %.1f uploads/s; distinct ids %zu; "
                "failed %d %s\n",
                count, seconds, clients, count / seconds, distinct.size(), failed,
                firstFailure.c_str());
    return failed == 0 && distinct.size() == static_cast<size_t>(count) ? 0 : 1;
}
