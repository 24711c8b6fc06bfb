// The catalogue of system metrics: codes, names, cached values and their formatting.
#pragma once

#include <cstdint>
#include <map>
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

// The value kind of a metric.
enum SystemMetricTypeType : std::int32_t {
    kMetricText = 0,
    kMetricCount = 1,
    kMetricFrequency = 2,  // Hz
    kMetricSize = 3,       // bytes
};

// The cached result of one metric.
struct MetricValue {
    std::string name;
    std::string value;             // formatted (text metrics: the probe's text)
    unsigned long long ivalue = 0;  // the probe's number; 0 for text metrics
};

class BaseSystem;

// Metric values, filled from one probe on the first lookup and then kept. A cache of its own is
// not locked (its first lookup fills it); the process-wide one behind the functions below is
// filled once before its first reader gets it, so any thread may read it.
class SystemMetricCache {
public:
    using Factory = BaseSystem* (*)();
    explicit SystemMetricCache(Factory factory) : factory(factory) {}

    // The cached entry; an empty entry for a code outside the catalogue.
    const MetricValue& lookup(SystemMetricType code);

private:
    void fill();

    Factory factory;
    bool filled = false;
    std::map<SystemMetricType, MetricValue> values;
};

// Counts in decimal; frequencies and sizes scaled by 1000 or 1024 with a prefix and "Hz" or "B",
// e.g. 1593000000 Hz as "1.59 GHz", 65536 B as "64.0 KB".
std::string formatMetric(unsigned long long value, SystemMetricTypeType kind);

// The process-wide metrics of this machine, probed through system_factory().
// The formatted value of a metric; "" for an unknown code.
std::string systemMetric(SystemMetricType code);
// The display name of a metric; "" for an unknown code.
std::string systemMetricName(SystemMetricType code);
// The probe's raw number (0 for text metrics and unknown codes).
unsigned long long systemMetricInteger(SystemMetricType code);

}  // namespace zephyrant
