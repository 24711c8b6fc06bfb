// On aarch64: the processor record and the probe's answers from real machines' files.
#include <gtest/gtest.h>

#include "sysinfo/linux_system.h"
#include "tests/support/fixture_tree.h"

namespace zephyrant {
namespace {

// Each case pairs a fixture folder with the brand, name, L1 data size, core count and feature list
// expected from its files.
TEST(ProcessorAarch64, RecordFromFixtureMachines) {
    const struct {
        const char* folder;
        const char* brand;
        const char* name;
        unsigned l1Data;
        unsigned cores;
        const char* features;
    } cases[] = {
        {"raspberry-pi-4", "ARM Cortex-A72", "Cortex-A72", 32 << 10, 4, "NEON CRC32"},
        {"ampere-altra", "ARM Neoverse-N1", "Neoverse-N1", 64 << 10, 160, "NEON DOTPROD FP16 AES PMULL SHA1 SHA2 CRC32 LSE"},
    };
    for (const auto& machine : cases) {
        SCOPED_TRACE(machine.folder);
        // Both the record and the system read only the fixture files, not this machine.
        const MemoryFileReader files = fixtureTree(arm64Fixture(machine.folder));
        const Processor record(files);
        EXPECT_EQ(record.vendorString, "ARM");
        // The vendor string is read, but it maps to no known vendor enumerator, so vendor is
        // kOther.
        EXPECT_EQ(record.vendor, Processor::kOther);
        EXPECT_EQ(record.get_brand(), machine.brand);
        EXPECT_EQ(record.get_name(), machine.name);
        EXPECT_EQ(record.l1DataCache, machine.l1Data);
        EXPECT_EQ(record.coreCount, machine.cores);
        LinuxSystem system(files, nullptr);
        EXPECT_EQ(system.cpu(), machine.brand);
        // Features come back as one space-separated string.
        EXPECT_EQ(system.cpu_features(), machine.features);
    }
}

// This machine's own record: /proc/cpuinfo or, where it names no processor, MIDR_EL1.
TEST(ProcessorAarch64, ThisMachineHasAnIdentity) {
    // The default constructor reads this machine, so only non-empty id and brand can be required.
    const Processor record;
    EXPECT_NE(record.get_id(), "");
    EXPECT_NE(record.get_brand(), "");
}

}  // namespace
}  // namespace zephyrant
