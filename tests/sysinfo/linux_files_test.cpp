// The readers of /proc, /sys and os-release text, and the processor identity decoders.
#include "sysinfo/linux_files.h"

#include <gtest/gtest.h>

#include "sysinfo/cpu_identity.h"

namespace zephyrant {
namespace {

// The cache folder of CPU 2; the tests pass cpu 2 to readSysfsCaches so they read exactly these
// files.
const char kCacheDir[] = "/sys/devices/system/cpu/cpu2/cache/";

// Each file ends with a newline, as sysfs files do, so the readers are checked for trimming it.
void addCache(MemoryFileReader* files, int index, const char* level, const char* type, const char* size) {
    const std::string dir = kCacheDir + std::string("index") + std::to_string(index) + "/";
    files->add(dir + "level", std::string(level) + "\n");
    files->add(dir + "type", std::string(type) + "\n");
    files->add(dir + "size", std::string(size) + "\n");
}

// Sizes with a K suffix are multiplied by 1024, so the L3 entry 491520K comes to 503316480 bytes.
TEST(LinuxFiles, CachesFromSysfsIndices) {
    MemoryFileReader files;
    addCache(&files, 0, "1", "Data", "48K");
    addCache(&files, 1, "1", "Instruction", "64K");
    addCache(&files, 2, "2", "Unified", "2048K");
    addCache(&files, 3, "3", "Unified", "491520K");
    const CacheSizes sizes = readSysfsCaches(files, 2);
    EXPECT_EQ(sizes.l1Data, 48u * 1024);
    EXPECT_EQ(sizes.l1Instruction, 64u * 1024);
    EXPECT_EQ(sizes.l2, 2048u * 1024);
    EXPECT_EQ(sizes.l3, 491520ULL * 1024);
}

TEST(LinuxFiles, AbsentCachesStayZero) {
    MemoryFileReader files;
    addCache(&files, 0, "1", "Data", "32K");
    addCache(&files, 1, "1", "Instruction", "32K");
    addCache(&files, 3, "3", "Unified", "8M");  // index2 missing: the walk stops there
    const CacheSizes sizes = readSysfsCaches(files, 2);
    EXPECT_EQ(sizes.l1Data, 32u * 1024);
    EXPECT_EQ(sizes.l2, 0u);
    EXPECT_EQ(sizes.l3, 0u);
    // A tree with no cache files gives zero sizes rather than a failure.
    EXPECT_EQ(readSysfsCaches(MemoryFileReader(), 0).l1Data, 0u);
}

TEST(LinuxFiles, SizesAndCpuLists) {
    // A bare number is read as bytes; K, M and G multiply by 2^10, 2^20 and 2^30; a suffix without
    // digits, or a leading minus, gives 0.
    EXPECT_EQ(parseSizeText("512"), 512u);
    EXPECT_EQ(parseSizeText("32K"), 32768u);
    EXPECT_EQ(parseSizeText("32M"), 32ULL << 20);
    EXPECT_EQ(parseSizeText("1G"), 1ULL << 30);
    EXPECT_EQ(parseSizeText("K"), 0u);
    EXPECT_EQ(parseSizeText("-4K"), 0u);
    // Entries are separated by commas, ranges include both ends, and a trailing newline is
    // accepted; a reversed range or text that is not a number empties the whole list.
    EXPECT_EQ(parseCpuList("0-1\n"), (std::vector<int>{0, 1}));
    EXPECT_EQ(parseCpuList("0,2-4,7"), (std::vector<int>{0, 2, 3, 4, 7}));
    EXPECT_TRUE(parseCpuList("3-1").empty());
    EXPECT_TRUE(parseCpuList("x").empty());
}

TEST(LinuxFiles, TopologyCountsDistinctCoresAndPackages) {
    MemoryFileReader files;
    files.add("/sys/devices/system/cpu/online", "0-3\n");
    // Cores are counted as distinct (package, core) pairs: CPUs 0 and 1 share (0,0), and the rest
    // add (0,1) and (1,0), giving 3 cores, though core id 0 appears in both packages; packages 0
    // and 1 give 2.
    const char* ids[4][2] = {{"0", "0"}, {"0", "0"}, {"0", "1"}, {"1", "0"}};  // package, core
    for (int cpu = 0; cpu < 4; ++cpu) {
        const std::string dir = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        files.add(dir + "physical_package_id", ids[cpu][0]);
        files.add(dir + "core_id", ids[cpu][1]);
    }
    const Topology topology = readSysfsTopology(files);
    EXPECT_EQ(topology.cores, 3u);
    EXPECT_EQ(topology.packages, 2u);
}

TEST(LinuxFiles, ClockFromCpufreqElseCpuinfo) {
    MemoryFileReader files;
    files.add("/proc/cpuinfo", "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu MHz\t\t: 2599.998\n");
    // cpuinfo gives MHz, so 2599.998 × 10^6 = 2599998000 Hz.
    EXPECT_EQ(readLinuxClock(files, 0), 2599998000ULL);
    // When cpufreq's maximum (in kHz) exists, it wins over cpuinfo: 3500000 kHz gives 3.5 GHz.
    files.add("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3500000\n");
    EXPECT_EQ(readLinuxClock(files, 0), 3500000000ULL);
    EXPECT_EQ(readLinuxClock(MemoryFileReader(), 0), 0u);
}

TEST(LinuxFiles, OsReleaseMeminfoAndTrimming) {
    // Quotes around a value are removed; an unquoted value such as ID=debian is returned as it
    // stands.
    const std::string osRelease = "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n";
    std::string value;
    ASSERT_TRUE(osReleaseValue(osRelease, "PRETTY_NAME", &value));
    EXPECT_EQ(value, "Debian GNU/Linux 12 (bookworm)");
    ASSERT_TRUE(osReleaseValue(osRelease, "ID", &value));
    EXPECT_EQ(value, "debian");
    EXPECT_FALSE(osReleaseValue(osRelease, "VERSION", &value));

    const std::string meminfo = "MemTotal:       24683608 kB\nMemFree:        24119884 kB\nHugePages_Total:       0\n";
    unsigned long long bytes = 0;
    ASSERT_TRUE(meminfoBytes(meminfo, "MemTotal", &bytes));
    EXPECT_EQ(bytes, 24683608ULL * 1024);
    EXPECT_FALSE(meminfoBytes(meminfo, "MemAvailable", &bytes));
    // The key exists, but the line has no kB unit, so it reads as false rather than as a byte
    // count.
    EXPECT_FALSE(meminfoBytes(meminfo, "HugePages_Total", &bytes));

    // A leading space and a trailing NUL, as device-tree strings carry, are both removed.
    EXPECT_EQ(trimmed(std::string(" Raspberry Pi 4\0", 16)), "Raspberry Pi 4");
}

// Values whose byte or hertz figure does not fit in 64 bits are unknown, never wrapped.
TEST(LinuxFiles, ValuesThatDoNotFitAreUnknown) {
    unsigned long long bytes = 0;
    // 999999999999999999 × 1024 exceeds 2^64 − 1; 18014398509481983 is 2^54 − 1, and × 1024 gives
    // 2^64 − 1024, which still fits.
    EXPECT_FALSE(meminfoBytes("MemTotal: 999999999999999999 kB\n", "MemTotal", &bytes));
    ASSERT_TRUE(meminfoBytes("MemTotal: 18014398509481983 kB\n", "MemTotal", &bytes));
    EXPECT_EQ(bytes, 18014398509481983ULL * 1024);
    EXPECT_EQ(parseSizeText("999999999999999999G"), 0u);
    // 17179869183 is 2^34 − 1, so shifting it by 30 gives 2^64 − 2^30, the largest G value that
    // fits.
    EXPECT_EQ(parseSizeText("17179869183G"), 17179869183ULL << 30);
    MemoryFileReader files;
    files.add("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "999999999999999999\n");
    // A cpufreq value that overflows when scaled to hertz reads as unknown, and the next line
    // shows that cpuinfo is then used instead.
    EXPECT_EQ(readLinuxClock(files, 0), 0u);
    files.add("/proc/cpuinfo", "cpu MHz\t\t: 2599.998\n");
    EXPECT_EQ(readLinuxClock(files, 0), 2599998000ULL);
}

TEST(CpuIdentity, X86SignatureAndBrand) {
    // Stepping is the low nibble; the extended family is added when the base family is 15, and the
    // extended model becomes the model's high nibble for families 6 and 15: 0x00A20F12 gives 15 +
    // 10 = 25 and 2×16 + 1 = 33.
    EXPECT_EQ(x86SignatureText(0x000606A6), "Family 6 Model 106 Stepping 6");
    EXPECT_EQ(x86SignatureText(0x00A20F12), "Family 25 Model 33 Stepping 2");
    EXPECT_EQ(x86SignatureText(0x00000F41), "Family 15 Model 4 Stepping 1");
    // The (R), (TM), "CPU" and "@ clock" parts are dropped, and trailing spaces are trimmed.
    EXPECT_EQ(processorNameFromBrand("Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"), "Intel Core i7-8700");
    EXPECT_EQ(processorNameFromBrand("AMD Ryzen 9 5950X 16-Core Processor  "), "AMD Ryzen 9 5950X 16-Core Processor");
    // The figure after "@" is scaled by its unit, GHz by 10^9 and MHz by 10^6; a brand with no "@"
    // gives 0.
    EXPECT_EQ(clockFromBrand("Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"), 3200000000ULL);
    EXPECT_EQ(clockFromBrand("Pentium(R) III CPU @ 866MHz"), 866000000ULL);
    EXPECT_EQ(clockFromBrand("Intel(R) Xeon(R) Processor"), 0u);
}

TEST(CpuIdentity, ArmCpuinfo) {
    const std::string cpuinfo =
        "processor\t: 0\nBogoMIPS\t: 50.00\nFeatures\t: fp asimd evtstrm aes pmull sha1 sha2 crc32 atomics asimddp\n"
        "CPU implementer\t: 0x41\nCPU architecture: 8\nCPU variant\t: 0x3\nCPU part\t: 0xd0c\nCPU revision\t: 1\n\n"
        "processor\t: 1\nCPU implementer\t: 0x51\n";
    // Only the first processor block is used, so the second block's implementer 0x51 is ignored;
    // asimd, asimddp and atomics appear as NEON, DOTPROD and LSE, while fp and evtstrm are
    // dropped.
    const ArmIdentity identity = parseArmCpuinfo(cpuinfo);
    EXPECT_EQ(identity.vendorString, "ARM");
    EXPECT_EQ(identity.brand, "ARM Neoverse-N1");
    EXPECT_EQ(identity.name, "Neoverse-N1");
    EXPECT_EQ(identity.id, "Implementer 0x41 Variant 0x3 Part 0xd0c Revision 1");
    EXPECT_EQ(identity.features, "NEON DOTPROD AES PMULL SHA1 SHA2 CRC32 LSE");

    // A model name line becomes the brand as it stands; with no known name for the part, name
    // falls back to the part number, and an empty text gives an empty brand.
    const ArmIdentity named = parseArmCpuinfo("model name\t: Apple M1\nCPU implementer\t: 0x61\nCPU part\t: 0x22\n");
    EXPECT_EQ(named.vendorString, "Apple");
    EXPECT_EQ(named.brand, "Apple M1");
    EXPECT_EQ(named.name, "Part 0x22");
    EXPECT_EQ(parseArmCpuinfo("").brand, "");
}

}  // namespace
}  // namespace zephyrant
