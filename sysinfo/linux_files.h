// Readers of the Linux text interfaces (/proc, /sys, /etc/os-release); pure text handling, so
// they build and are tested on every platform.
#pragma once

#include <string>
#include <vector>

#include "sysinfo/file_reader.h"

namespace zephyrant {

// text without leading and trailing white space and NUL bytes (device-tree strings end in NUL).
std::string trimmed(const std::string& text);
// The trimmed content of path, or "" when it cannot be read.
std::string readTrimmed(const FileReader& files, const std::string& path);

// The unquoted value of KEY=value in os-release text; false when the key is absent.
bool osReleaseValue(const std::string& text, const std::string& key, std::string* value);
// The value of the first "key : value" line of /proc/cpuinfo text; false when absent.
bool cpuinfoValue(const std::string& text, const std::string& key, std::string* value);
// "Key:   N kB" of /proc/meminfo text, in bytes; false when absent or malformed.
bool meminfoBytes(const std::string& text, const std::string& key, unsigned long long* bytes);
// A sysfs size such as "48K", "2048K", "32M" or "512", in bytes; 0 when malformed.
unsigned long long parseSizeText(const std::string& text);
// A sysfs CPU list such as "0-3,8,10-11"; empty when malformed.
std::vector<int> parseCpuList(const std::string& text);

struct CacheSizes {
    unsigned long long l1Instruction = 0;
    unsigned long long l1Data = 0;
    unsigned long long l2 = 0;
    unsigned long long l3 = 0;
};
// The caches of one CPU from /sys/devices/system/cpu/cpuN/cache/index*; absent ones stay 0.
CacheSizes readSysfsCaches(const FileReader& files, int cpu);

struct Topology {
    unsigned cores = 0;     // distinct (package, core) pairs
    unsigned packages = 0;  // distinct physical package ids
};
// Core and package counts of the online CPUs; zeros when sysfs has no topology.
Topology readSysfsTopology(const FileReader& files);
// The online CPUs from /sys/devices/system/cpu/online; empty when unreadable.
std::vector<int> onlineCpus(const FileReader& files);

// The processor clock in Hz: cpufreq's maximum for the CPU, else /proc/cpuinfo's "cpu MHz"; 0
// when neither is known.
unsigned long long readLinuxClock(const FileReader& files, int cpu);

}  // namespace zephyrant
