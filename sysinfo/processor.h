// The processor identification record: vendor, id, brand, clock, counts and caches.
#pragma once

#include <string>

#include "sysinfo/file_reader.h"

namespace zephyrant {

class Processor {
public:
    enum Vendor { kAMD = 0, kIntel = 2, kCentaur = 4, kOther = 5 };

    // Initial values, then everything this machine tells (gather_information and the platform's
    // clock, cache and count gathering).
    Processor();
    // The same, reading /proc and /sys through files.
    explicit Processor(const FileReader& files);
    // Initial values only: for probes that answer from elsewhere, and for tests.
    static Processor blank();

    const std::string& get_name() const { return name; }
    const std::string& get_id() const { return id; }
    const std::string& get_brand() const { return brand; }

    void gather_information(const FileReader& files);
    // Platform gathering (per operating system): nothing on Solaris.
    void gather_clock(const FileReader& files);
    void gather_cache(const FileReader& files);
    void gather_processor_count(const FileReader& files);

    Vendor vendor = kOther;
    std::string vendorString;
    std::string id;
    std::string brand;
    std::string name;
    // Hz. 64 bits: current processors run above the 4.29 GHz a 32-bit count of Hz can hold.
    unsigned long long frequency = 0;
    unsigned logicalCount = 0;
    unsigned coreCount = 0;
    unsigned physicalCount = 0;
    unsigned l1InstructionCache = 0;
    unsigned l1DataCache = 0;
    unsigned l2Cache = 0;
    unsigned l3Cache = 0;

private:
    struct BlankTag {};
    explicit Processor(BlankTag) {}
    // Calls the gather_* members this operating system supports.
    void gather_platform(const FileReader& files);
};

// Exact, case-sensitive match of the CPUID vendor strings; kOther for anything else.
Processor::Vendor get_processor_vendor(const std::string& vendor);

// Per architecture (processor_x86.cpp, processor_aarch64.cpp, processor_generic.cpp); "" or 0
// when the architecture cannot tell.
std::string get_processor_vendor_string(const FileReader& files);
std::string get_processor_id(const FileReader& files);
std::string get_processor_brand(const FileReader& files);
std::string get_processor_name(const FileReader& files);
// The clock the processor itself reports (e.g. CPUID), in Hz.
unsigned long long get_processor_clock();
// Notable instruction-set extensions by name, separated by spaces.
std::string get_processor_features(const FileReader& files);

}  // namespace zephyrant
