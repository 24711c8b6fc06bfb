// The benchmark catalogue: section and benchmark names, section weights and instance forms in run order.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/benchmark.h"
#include "framework/types.h"

namespace zephyrant {

// Built once on first use (thread-safe) and never changed afterwards; lookups never insert.
// Instances keep pointers to the Parameters records for their whole life.
class Catalogue {
public:
    // "Unknown Benchmark" when the code is not in the catalogue.
    static std::string benchmark_name(BenchmarkType type);
    // "Unknown Section" when the code is not a section.
    static std::string section_name(SectionType type);
    // -1.0 when the code is not a section.
    static float section_weight(SectionType type);

    // The sections in run order.
    static const std::vector<SectionType>& sections();
    // A section's benchmarks in run order; empty for a code that is not a section.
    static const std::vector<BenchmarkType>& benchmarks(SectionType section);
    // A benchmark's instance forms in run order; empty for a code outside the catalogue.
    static const std::vector<Benchmark::Parameters>& instances(BenchmarkType type);
    // Every benchmark's instance forms, by code.
    static const std::map<BenchmarkType, std::vector<Benchmark::Parameters>>& instance_map();
};

}  // namespace zephyrant
