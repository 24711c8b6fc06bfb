// The Linux probe's readers on what real arm64 machines publish (fixtures/arm64/README.md): a
// single-board computer with a device tree and a two-socket server with ACPI and DMI.
#ifdef __linux__
#include <gtest/gtest.h>

#include "sysinfo/cpu_identity.h"
#include "sysinfo/linux_files.h"
#include "sysinfo/linux_system.h"
#include "tests/support/fixture_tree.h"

namespace zephyrant {
namespace {

// One row per fixture folder with the readings expected from it: cache sizes in bytes, with 0
// where none is reported; counts of online CPUs, cores and packages; the clock in hertz; and "N/A"
// where the machine gives no model or BIOS text.
struct Arm64Machine {
    const char* folder;
    const char* id;
    const char* brand;
    const char* features;
    unsigned long long l1Data, l1Instruction, l2, l3;
    unsigned cpus, cores, packages;
    unsigned long long clock;
    const char* model;
    const char* bios;
};

// Sizes are shifted by 10 to give bytes, for example 32 << 10 = 32768 for a 32 KiB cache;
// 1500000000ULL is 1.5 GHz.
const Arm64Machine kMachines[] = {
    {"raspberry-pi-4", "Implementer 0x41 Variant 0x0 Part 0xd08 Revision 3", "ARM Cortex-A72", "NEON CRC32",
     32 << 10, 48 << 10, 1024 << 10, 0, 4, 4, 1, 1500000000ULL, "Raspberry Pi 4 Model B Rev 1.4", "N/A"},
    {"ampere-altra", "Implementer 0x41 Variant 0x3 Part 0xd0c Revision 1", "ARM Neoverse-N1",
     "NEON DOTPROD FP16 AES PMULL SHA1 SHA2 CRC32 LSE", 64 << 10, 64 << 10, 1024 << 10, 0, 160, 160, 2,
     3000000000ULL, "N/A", "Ampere(R) 0ACOD014 (SCP: 2.10.20230126)"},
};

TEST(Arm64Fixtures, IdentityCachesTopologyClockAndModel) {
    for (const Arm64Machine& machine : kMachines) {
        // Both machines run inside one test, so each failure is tagged with its folder to show
        // which machine it came from.
        SCOPED_TRACE(machine.folder);
        const MemoryFileReader files = fixtureTree(arm64Fixture(machine.folder));
        std::string cpuinfo;
        // An assertion here ends the whole test, so a missing cpuinfo also skips any machine later
        // in the list.
        ASSERT_TRUE(files.read("/proc/cpuinfo", &cpuinfo));
        const ArmIdentity identity = parseArmCpuinfo(cpuinfo);
        EXPECT_EQ(identity.vendorString, "ARM");
        EXPECT_EQ(identity.id, machine.id);
        EXPECT_EQ(identity.brand, machine.brand);
        EXPECT_EQ(identity.features, machine.features);

        // Caches and the clock are read for CPU 0; topology covers every CPU the tree lists.
        const CacheSizes caches = readSysfsCaches(files, 0);
        EXPECT_EQ(caches.l1Data, machine.l1Data);
        EXPECT_EQ(caches.l1Instruction, machine.l1Instruction);
        EXPECT_EQ(caches.l2, machine.l2);
        EXPECT_EQ(caches.l3, machine.l3);
        EXPECT_EQ(onlineCpus(files).size(), machine.cpus);
        const Topology topology = readSysfsTopology(files);
        EXPECT_EQ(topology.cores, machine.cores);
        EXPECT_EQ(topology.packages, machine.packages);
        EXPECT_EQ(readLinuxClock(files, 0), machine.clock);

        // The system object reads the same in-memory tree, so model, board and BIOS come only from
        // the fixture files.
        LinuxSystem system(files, nullptr);
        EXPECT_EQ(system.model(), machine.model);
        // The board is expected to read the same as the model on both machines.
        EXPECT_EQ(system.motherboard(), machine.model);
        EXPECT_EQ(system.bios(), machine.bios);
    }
}

}  // namespace
}  // namespace zephyrant
#endif
