// Parsers of the Linux /proc, /sys and os-release texts.
#include "sysinfo/linux_files.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <utility>

namespace zephyrant {

namespace {

// trimmed appends '\0' to this set separately because a NUL inside the literal would end it.
const char kBlank[] = " \t\r\n\v\f";

// For example, cpuPath(2, "topology/core_id") gives
// "/sys/devices/system/cpu/cpu2/topology/core_id".
std::string cpuPath(int cpu, const std::string& rest) {
    return "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/" + rest;
}

// Digits only, no sign, no overflow past 2^63.
bool parseUnsigned(const std::string& text, unsigned long long* value) {
    // The 18-digit cap keeps the value below 10^18, under 2^63, so the loop cannot overflow;
    // longer text is refused outright. Empty text, as from an unreadable file, fails.
    if (text.empty() || text.size() > 18) return false;
    *value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        *value = *value * 10 + static_cast<unsigned long long>(c - '0');
    }
    return true;
}

// value * scale, false when the product does not fit: a value too large to hold is unavailable,
// never wrapped to a smaller one.
bool scaled(unsigned long long value, unsigned long long scale, unsigned long long* product) {
    return !__builtin_mul_overflow(value, scale, product);
}

// This strips one pair of matching quotes, single or double: "\"Debian\"" gives Debian. A lone or
// mismatched quote is kept.
std::string unquoted(const std::string& text) {
    if (text.size() >= 2 && (text[0] == '"' || text[0] == '\'') && text.back() == text[0]) {
        return text.substr(1, text.size() - 2);
    }
    return text;
}

struct CacheIndex {
    std::string level;
    std::string type;
    unsigned long long size = 0;
};

// Only the level file decides whether the index exists; its absence ends readSysfsCaches' scan. A
// missing type or size becomes "" or 0.
bool readCacheIndex(const FileReader& files, int cpu, int index, CacheIndex* entry) {
    const std::string dir = cpuPath(cpu, "cache/index" + std::to_string(index) + "/");
    std::string level;
    if (!files.read(dir + "level", &level)) return false;
    entry->level = trimmed(level);
    entry->type = readTrimmed(files, dir + "type");
    entry->size = parseSizeText(readTrimmed(files, dir + "size"));
    return true;
}

// Level 1 is split by type, while levels 2 and 3 take any non-instruction (data or unified) entry.
// A later index with the same place overwrites an earlier one.
void placeCache(const CacheIndex& entry, CacheSizes* sizes) {
    if (entry.level == "1" && entry.type == "Instruction") sizes->l1Instruction = entry.size;
    if (entry.level == "1" && entry.type == "Data") sizes->l1Data = entry.size;
    if (entry.level == "2" && entry.type != "Instruction") sizes->l2 = entry.size;
    if (entry.level == "3" && entry.type != "Instruction") sizes->l3 = entry.size;
}

}  // namespace

// Empty or all-blank text gives "".
std::string trimmed(const std::string& text) {
    std::string blank(kBlank);
    blank.push_back('\0');
    const size_t first = text.find_first_not_of(blank);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

// An unreadable file gives "", the same as an empty one.
std::string readTrimmed(const FileReader& files, const std::string& path) {
    std::string content;
    return files.read(path, &content) ? trimmed(content) : "";
}

// The key is compared with its '=' attached, so key "ID" does not match an "ID_LIKE=" line.
// Leading blanks are trimmed first, and the first matching line wins.
bool osReleaseValue(const std::string& text, const std::string& key, std::string* value) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = trimmed(line);
        if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
        *value = unquoted(trimmed(line.substr(key.size() + 1)));
        return true;
    }
    return false;
}

// The key is trimmed, so "model name\t: X" matches "model name". The first match wins, so with
// several processors the first one's line is used. An empty value still returns true with "".
bool cpuinfoValue(const std::string& text, const std::string& key, std::string* value) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || trimmed(line.substr(0, colon)) != key) continue;
        *value = trimmed(line.substr(colon + 1));
        return true;
    }
    return false;
}

// "MemTotal:  16384 kB" gives the value "16384 kB", which becomes 16384 * 1024 = 16777216 bytes. A
// missing unit or any unit other than kB fails.
bool meminfoBytes(const std::string& text, const std::string& key, unsigned long long* bytes) {
    std::string value;
    if (!cpuinfoValue(text, key, &value)) return false;
    const size_t space = value.find(' ');
    unsigned long long kilobytes = 0;
    if (space == std::string::npos || trimmed(value.substr(space)) != "kB") return false;
    return parseUnsigned(value.substr(0, space), &kilobytes) && scaled(kilobytes, 1024, bytes);
}

// The suffixes are binary: "32K" gives 32768 and "1M" gives 1048576, while bare digits are bytes.
// Unparsable or overflowing text gives 0, like empty text.
unsigned long long parseSizeText(const std::string& text) {
    if (text.empty()) return 0;
    unsigned long long scale = 1;
    std::string digits = text;
    const char suffix = text.back();
    if (suffix == 'K') scale = 1ULL << 10;
    if (suffix == 'M') scale = 1ULL << 20;
    if (suffix == 'G') scale = 1ULL << 30;
    if (scale != 1) digits.pop_back();
    unsigned long long value = 0;
    unsigned long long bytes = 0;
    return parseUnsigned(digits, &value) && scaled(value, scale, &bytes) ? bytes : 0;
}

// "0-3,8" gives 0, 1, 2, 3, 8. One bad or reversed range empties the whole list rather than
// leaving part of it; the 65535 cap bounds the expansion. Overlaps are not merged.
std::vector<int> parseCpuList(const std::string& text) {
    std::vector<int> cpus;
    std::istringstream ranges(trimmed(text));
    std::string range;
    while (std::getline(ranges, range, ',')) {
        const size_t dash = range.find('-');
        unsigned long long first = 0;
        unsigned long long last = 0;
        const bool ok = dash == std::string::npos
                            ? parseUnsigned(range, &first) && parseUnsigned(range, &last)
                            : parseUnsigned(range.substr(0, dash), &first) &&
                                  parseUnsigned(range.substr(dash + 1), &last);
        if (!ok || last < first || last > 65535) return {};
        for (unsigned long long cpu = first; cpu <= last; ++cpu) cpus.push_back(static_cast<int>(cpu));
    }
    return cpus;
}

CacheSizes readSysfsCaches(const FileReader& files, int cpu) {
    CacheSizes sizes;
    CacheIndex entry;
    for (int index = 0; readCacheIndex(files, cpu, index, &entry); ++index) placeCache(entry, &sizes);
    return sizes;
}

std::vector<int> onlineCpus(const FileReader& files) {
    return parseCpuList(readTrimmed(files, "/sys/devices/system/cpu/online"));
}

// Cores are distinct (package, core_id) pairs, because core ids repeat across packages while
// hyperthread siblings share one pair. Example: 2 packages of 4 cores with 2 threads each gives 16
// CPUs, 2 packages and 8 cores. A CPU lacking either file is skipped.
Topology readSysfsTopology(const FileReader& files) {
    std::set<std::string> packages;
    std::set<std::pair<std::string, std::string>> cores;
    for (int cpu : onlineCpus(files)) {
        const std::string package = readTrimmed(files, cpuPath(cpu, "topology/physical_package_id"));
        const std::string core = readTrimmed(files, cpuPath(cpu, "topology/core_id"));
        if (package.empty() || core.empty()) continue;
        packages.insert(package);
        cores.insert({package, core});
    }
    Topology topology;
    topology.cores = static_cast<unsigned>(cores.size());
    topology.packages = static_cast<unsigned>(packages.size());
    return topology;
}

// cpufreq reports kHz, so 3600000 gives 3600000000 Hz. Otherwise the first "cpu MHz" line in
// /proc/cpuinfo is used whatever `cpu` is: 2400.000 gives 2400000000. If neither is present, the
// result is 0.
unsigned long long readLinuxClock(const FileReader& files, int cpu) {
    unsigned long long kilohertz = 0;
    unsigned long long hertz = 0;
    if (parseUnsigned(readTrimmed(files, cpuPath(cpu, "cpufreq/cpuinfo_max_freq")), &kilohertz) &&
        kilohertz > 0 && scaled(kilohertz, 1000, &hertz)) {
        return hertz;
    }
    std::string cpuinfo;
    std::string megahertz;
    if (!files.read("/proc/cpuinfo", &cpuinfo) || !cpuinfoValue(cpuinfo, "cpu MHz", &megahertz)) {
        return 0;
    }
    const double value = std::strtod(megahertz.c_str(), nullptr);
    return value > 0 && value < 1e7 ? static_cast<unsigned long long>(std::llround(value * 1e6)) : 0;
}

}  // namespace zephyrant
