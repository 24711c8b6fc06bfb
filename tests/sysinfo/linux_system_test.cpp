// The Linux probe on fixture files, and the metrics of the machine running the tests.
#ifdef __linux__
#include "sysinfo/linux_system.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <iostream>
#include <memory>

#include "framework/instruction_set.h"
#include "sysinfo/linux_files.h"
#include "sysinfo/system_metric.h"

namespace zephyrant {
namespace {

// Builds the in-memory files behind every answer checked in AnswersFromFixtureFiles. Two CPUs are
// online ("0-1"), and both sit in package 0 with core ids 0 and 1. Only cpu0 has cache index
// directories and a cpufreq maximum.
MemoryFileReader fixtureFiles() {
    MemoryFileReader files;
    files.add("/etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    files.add("/proc/sys/kernel/ostype", "Linux\n");
    files.add("/proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
    files.add("/sys/class/dmi/id/sys_vendor", "Acme\n");
    files.add("/sys/class/dmi/id/product_name", "Box 3000\n");
    files.add("/sys/class/dmi/id/board_vendor", "Acme\n");
    files.add("/sys/class/dmi/id/board_name", "B-1\n");
    files.add("/sys/class/dmi/id/bios_vendor", "Firmware Inc.\n");
    files.add("/sys/class/dmi/id/bios_version", "2.4\n");
    files.add("/proc/loadavg", "0.48 0.24 0.10 4/133 9060\n");
    // MemFree is far from MemAvailable, so the memory_free expectation shows which field is read:
    // 24283988 kB from MemAvailable, not 100 kB.
    files.add("/proc/meminfo", "MemTotal:       24683608 kB\nMemFree:   100 kB\nMemAvailable:   24283988 kB\n");
    files.add("/sys/devices/system/cpu/online", "0-1\n");
    // The value is in kHz, and cpu_frequency scales it by 1000: 2600000 becomes 2600000000.
    files.add("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "2600000\n");
    for (int cpu = 0; cpu < 2; ++cpu) {
        const std::string dir = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        // These topology files have no trailing newline, unlike the others, so the probe must
        // accept values both with and without one.
        files.add(dir + "physical_package_id", "0");
        files.add(dir + "core_id", std::to_string(cpu));
    }
    // Each row gives an index directory's level, type and size. The "K" sizes come back in bytes,
    // e.g. 48K becomes 48 * 1024.
    const char* caches[4][3] = {{"1", "Data", "48K"}, {"1", "Instruction", "64K"}, {"2", "Unified", "2048K"},
                                {"3", "Unified", "491520K"}};
    for (int index = 0; index < 4; ++index) {
        const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
        files.add(dir + "level", caches[index][0]);
        files.add(dir + "type", caches[index][1]);
        files.add(dir + "size", caches[index][2]);
    }
    return files;
}

TEST(LinuxSystem, AnswersFromFixtureFiles) {
    const MemoryFileReader files = fixtureFiles();
    // With no SMBIOS record, memory_type, bus_frequency and display have no source here and give
    // their "N/A" or 0 answers.
    LinuxSystem system(files, nullptr);
    // The expected text joins PRETTY_NAME without its quotes, then ostype and osrelease with their
    // newlines removed.
    EXPECT_EQ(system.os(), "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64");
    EXPECT_EQ(system.model(), "Acme Box 3000");
    EXPECT_EQ(system.motherboard(), "Acme B-1");
    EXPECT_EQ(system.bios(), "Firmware Inc. 2.4");
    // Only the three load averages are kept; the running/total field and the last pid from loadavg
    // are dropped.
    EXPECT_EQ(system.system_load(), "0.48 0.24 0.10");
    // meminfo values are in kB, so the byte answers multiply by 1024.
    EXPECT_EQ(system.memory_size(), 24683608ULL * 1024);
    EXPECT_EQ(system.memory_free(), 24283988ULL * 1024);
    EXPECT_EQ(system.memory_type(), "N/A");
    EXPECT_EQ(system.bus_frequency(), 0u);
    EXPECT_EQ(system.display(), "N/A");
    EXPECT_EQ(system.cpu_frequency(), 2600000000ULL);
    // Core ids 0 and 1 in one package give 2 cores but 1 physical processor.
    EXPECT_EQ(system.cpu_core_count(), 2u);
    EXPECT_EQ(system.cpu_physical_count(), 1u);
    EXPECT_EQ(system.cpu_l1_data_cache(), 48u * 1024);
    EXPECT_EQ(system.cpu_l1_inst_cache(), 64u * 1024);
    EXPECT_EQ(system.cpu_l2_cache(), 2048u * 1024);
    EXPECT_EQ(system.cpu_l3_cache(), 491520ULL * 1024);
}

TEST(LinuxSystem, SmbiosTableWinsForBiosAndGivesMemoryTypeAndBus) {
    unsigned char table[] = {
        0, 0x14, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'A', 'M', 'I', 0, '1', '.', '0', 0, 0,
        4, 0x1A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        17, 0x13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x40, 9, 0, 0, 0, 0x1A, 0, 0,
    };
    // The SMBIOS record is declared before the system that borrows its raw pointer, so it is
    // destroyed after it.
    std::unique_ptr<const SMBIOS> smbios(parse_smbios(table, sizeof(table)));
    const MemoryFileReader files = fixtureFiles();
    LinuxSystem system(files, smbios.get());
    // The DMI files still say something else, so this answer shows that the SMBIOS BIOS strings
    // take precedence over them.
    EXPECT_EQ(system.bios(), "AMI 1.0");
    EXPECT_EQ(system.memory_type(), "DDR4");
    EXPECT_EQ(system.bus_frequency(), 100000000ULL);
}

TEST(LinuxSystem, NothingReadableGivesNotAvailable) {
    // An empty reader fails every read: text answers fall back to "N/A", while counts and cache
    // sizes fall back to 0.
    const MemoryFileReader files;
    LinuxSystem system(files, nullptr);
    EXPECT_EQ(system.model(), "N/A");
    EXPECT_EQ(system.motherboard(), "N/A");
    EXPECT_EQ(system.bios(), "N/A");
    EXPECT_EQ(system.system_load(), "N/A");
    EXPECT_EQ(system.cpu_l1_data_cache(), 0u);
    EXPECT_EQ(system.cpu_core_count(), 0u);
    EXPECT_NE(system.memory_size(), 0u);  // sysconf still answers
}

TEST(LinuxSystem, DeviceTreeModelWithoutDmi) {
    MemoryFileReader files;
    // The explicit length 31 keeps the trailing NUL (30 characters plus NUL), which a plain
    // C-string constructor would drop; the expectations show it stripped.
    files.add("/proc/device-tree/model", std::string("Raspberry Pi 4 Model B Rev 1.4\0", 31));
    LinuxSystem system(files, nullptr);
    EXPECT_EQ(system.model(), "Raspberry Pi 4 Model B Rev 1.4");
    // With no DMI board files, motherboard reuses the device-tree model.
    EXPECT_EQ(system.motherboard(), "Raspberry Pi 4 Model B Rev 1.4");
}

// The real probe of this machine: prints every metric and checks those with an independent source.
TEST(SystemMetricLive, DescribesThisMachine) {
    // Codes 1 to 25 span the catalogue; 0 and 26 lie outside it.
    for (int code = 1; code <= 25; ++code) {
        const SystemMetricType metric = static_cast<SystemMetricType>(code);
        std::cout << "  " << systemMetricName(metric) << ": " << systemMetric(metric) << "\n";
    }
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    // The logical processor metric must equal the number of CPUs in this process's affinity mask.
    EXPECT_EQ(systemMetricInteger(kLogicalProcessors), static_cast<unsigned long long>(CPU_COUNT(&allowed)));
    std::string meminfo;
    unsigned long long total = 0;
    // Reads MemTotal with the same reader and parser the probe uses, so the metric must equal that
    // value in bytes.
    ASSERT_TRUE(systemFileReader().read("/proc/meminfo", &meminfo));
    ASSERT_TRUE(meminfoBytes(meminfo, "MemTotal", &total));
    EXPECT_EQ(systemMetricInteger(kMemory), total);
    EXPECT_EQ(systemMetricInteger(kSimd), bestInstructionSet() != InstructionSet::kNone ? 1u : 0u);
    // at(0) throws if no CPU is online; the L1 data answer must match the sysfs caches of the
    // first online CPU.
    EXPECT_EQ(systemMetricInteger(kL1DataCache), readSysfsCaches(systemFileReader(), onlineCpus(systemFileReader()).at(0)).l1Data);
#if defined(__x86_64__) || defined(__aarch64__)
    EXPECT_EQ(systemMetricInteger(kSimd), 1u);
    EXPECT_NE(systemMetric(kProcessor), "");
#endif
}

}  // namespace
}  // namespace zephyrant
#endif
