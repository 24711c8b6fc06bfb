// The catalogue of system metrics: codes, names, cached values and their formatting.
#pragma once

#include <cstdint>
#include <string>

namespace zephyrant {

enum SystemMetricType : std::int32_t {
    kNoMetric = 0,
    kPlatform = 1,
    kCompiler = 2,
    kOperatingSystem = 3,
    kModel = 4,
    kMotherboard = 5,
    kProcessor = 6,
    kProcessorId = 7,
    kLogicalProcessors = 8,
    kPhysicalProcessors = 9,
    kProcessorFrequency = 10,
    kL1InstructionCache = 11,
    kL1DataCache = 12,
    kL2Cache = 13,
    kL3Cache = 14,
    kBusFrequency = 15,
    kMemory = 16,
    kMemoryType = 17,
    kSimd = 18,
    kBios = 19,
    kProcessorModel = 20,
    kProcessorCores = 21,
    kFreeMemory = 22,
    kDisplay = 23,
    kProcessorFeatures = 24,
    kSystemLoad = 25,
};

// The formatted value of a metric; "" for an unknown code.
std::string systemMetric(SystemMetricType code);
// The display name of a metric; "" for an unknown code.
std::string systemMetricName(SystemMetricType code);
// The probe's raw number (0 for text metrics and unknown codes).
unsigned long long systemMetricInteger(SystemMetricType code);

}  // namespace zephyrant
