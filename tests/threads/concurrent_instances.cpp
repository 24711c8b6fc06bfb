// Every multi-threaded instance of the catalogue, one timed run's work with its workers running
// concurrently: built under ThreadSanitizer, which reports any race between the workers.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "driver/metadata.h"
#include "framework/benchmark.h"

namespace zephyrant {
namespace {

TEST(ConcurrentInstances, EveryMultiThreadedInstanceRunsItsWorkersTogether) {
    int instances = 0;
    for (auto& entry : Catalogue::instance_map()) {
        const Factory factory = Metadata::benchmark_factory(entry.first);
        if (factory == nullptr) continue;
        for (const Benchmark::Parameters& parameters : entry.second) {
            if (!parameters.multithreaded) continue;
            SCOPED_TRACE(static_cast<int>(parameters.type));
            std::unique_ptr<Benchmark> instance(factory(&parameters));
            instance->units();
            instance->reset();
            std::vector<std::thread> workers;
            for (int i = 0; i < instance->threads(); ++i)
                workers.emplace_back([&instance, i] { instance->worker(i); });
            for (std::thread& worker : workers) worker.join();
            EXPECT_GT(instance->computeResult(1.0), 0.0);
            ++instances;
        }
    }
    EXPECT_GT(instances, 10);
}

}  // namespace
}  // namespace zephyrant
