// The workloads' factories by benchmark code (names, weights and run order: catalogue/catalogue.h).
#pragma once

#include "catalogue/catalogue.h"
#include "framework/benchmark.h"
#include "framework/types.h"

namespace zephyrant {

class Metadata {
public:
    // Null when the code is not in the catalogue or its workload is not part of this build.
    static Factory benchmark_factory(BenchmarkType type);
};

}  // namespace zephyrant
