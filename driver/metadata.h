// The benchmark catalogue: sections, benchmarks, their factories and their instances in run order.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/benchmark.h"
#include "framework/types.h"

namespace zephyrant {

class Metadata {
public:
    // "Unknown Benchmark" when the code is not in the catalogue.
    static std::string benchmark_name(BenchmarkType type);
    // Null when the code is not in the catalogue or its workload is not part of this build.
    static Factory benchmark_factory(BenchmarkType type);
    // "Unknown Section" when the code is not a section.
    static std::string section_name(SectionType type);
    // -1.0 when the code is not a section.
    static float section_weight(SectionType type);
};

// The run order, built once by initialize_benchmark_section_data() and never changed afterwards
// (instances keep pointers to their Parameters records).
extern std::vector<SectionType> section_vector;
extern std::map<SectionType, std::vector<BenchmarkType>> section_benchmark_map;
extern std::map<BenchmarkType, std::vector<Benchmark::Parameters>> benchmark_parameter_map;

void initialize_benchmark_section_data();

}  // namespace zephyrant
