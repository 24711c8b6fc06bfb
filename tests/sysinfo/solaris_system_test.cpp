// The Solaris probe over an in-memory kstat chain.
#include "sysinfo/solaris_system.h"

#include <gtest/gtest.h>

#include "fake_solaris_platform.h"
#include "sysinfo/smbios.h"

namespace zephyrant {
namespace {

// Builds one cpu_info kstat: instance n named "cpu_info<n>", with brand and implementation
// strings, clock_MHz 1200 and the given chip_id.
FakeKstatData cpuInfo(int instance, long long chip) {
    FakeKstatData data;
    data.module = "cpu_info";
    data.instance = instance;
    data.name = "cpu_info" + std::to_string(instance);
    data.strings = {{"brand", "UltraSPARC-T1"}, {"implementation", "UltraSPARC-T1 (chipid 0)"}};
    data.integers = {{"clock_MHz", 1200}, {"chip_id", chip}};
    return data;
}

// A kstat from another module that still carries a brand. The chain uses it to show that only
// module "cpu_info" counts, so not "cpu_info_x" or "cpu".
FakeKstatData other(const std::string& module) {
    FakeKstatData data;
    data.module = module;
    data.strings = {{"brand", "not a processor"}};
    return data;
}

class SolarisSystemTest : public testing::Test {
protected:
    // Each call wraps the shared fixture state in a new fake platform that the system owns.
    // Processor::blank() keeps this machine's processor out of the answers.
    SolarisSystem probe() {
        return SolarisSystem(std::unique_ptr<SolarisPlatform>(new FakeSolarisPlatform(&state)), Processor::blank());
    }
    FakeSolarisState state;
};

TEST_F(SolarisSystemTest, AnswersFromTheKstatChain) {
    // Four cpu_info entries over chip ids 0 and 1 give 4 logical processors and 2 physical ones;
    // the other modules are ignored.
    state.chain = {other("unix"), cpuInfo(0, 0), cpuInfo(1, 0), other("cpu_info_x"), cpuInfo(2, 1),
                   cpuInfo(3, 1), other("cpu")};
    SolarisSystem system = probe();
    EXPECT_EQ(system.cpu_logical_count(), 4u);
    EXPECT_EQ(system.cpu_core_count(), 4u);
    EXPECT_EQ(system.cpu_physical_count(), 2u);
    // clock_MHz 1200 times 1000000 gives 1200000000 Hz.
    EXPECT_EQ(system.cpu_frequency(), 1200000000ULL);
    EXPECT_EQ(system.cpu(), "UltraSPARC-T1");
    EXPECT_EQ(system.cpu_model(), "UltraSPARC-T1");
    EXPECT_EQ(system.cpuid(), "UltraSPARC-T1 (chipid 0)");
    // The os, model, board and memory answers come from the fake state's defaults, not from the
    // chain.
    EXPECT_EQ(system.os(), "SunOS 5.10 sun4v");
    EXPECT_EQ(system.model(), "SUNW,Sun-Fire-T200");
    EXPECT_EQ(system.motherboard(), "SUNW,Sun-Fire-T200");
    EXPECT_EQ(system.memory_size(), 8192ULL * 1048576ULL);
}

TEST_F(SolarisSystemTest, SameChipIdIsOnePhysicalProcessor) {
    state.chain = {cpuInfo(0, 7), cpuInfo(1, 7), cpuInfo(2, 7)};
    EXPECT_EQ(probe().cpu_physical_count(), 1u);
}

TEST_F(SolarisSystemTest, EachAnswerOpensItsOwnHandle) {
    state.chain = {cpuInfo(0, 0)};
    SolarisSystem system = probe();
    system.cpu();
    system.cpuid();
    system.cpu_frequency();
    system.cpu_logical_count();
    system.cpu_physical_count();
    EXPECT_EQ(state.opens, 5);
    // Five calls open five handles; the logical count is the one call that reads nothing.
    EXPECT_EQ(state.reads, 4);  // the count walks the chain without reading
}

TEST_F(SolarisSystemTest, DefaultsWherePlatformGivesNoAnswer) {
    SolarisSystem system = probe();
    // The BIOS answer can come from this machine's own SMBIOS table, so "N/A" is required only
    // when there is none.
    if (fetch_smbios() == nullptr) {  // the table this machine may have is no kstat answer
        EXPECT_EQ(system.bios(), "N/A");
    }
    EXPECT_EQ(system.memory_type(), "N/A");
    EXPECT_EQ(system.display(), "N/A");
    EXPECT_EQ(system.system_load(), "N/A");
    // The unknown feature text is lowercase "n/a", unlike the other "N/A" answers.
    EXPECT_EQ(system.cpu_features(), "n/a");
    // Unknown free memory is all ones, not 0.
    EXPECT_EQ(system.memory_free(), ~0ULL);
    EXPECT_EQ(system.cpu_l1_inst_cache(), 0u);
    EXPECT_EQ(system.cpu_l1_data_cache(), 0u);
    EXPECT_EQ(system.cpu_l2_cache(), 0u);
    EXPECT_EQ(system.cpu_l3_cache(), 0u);
    EXPECT_EQ(system.bus_frequency(), 0u);
    EXPECT_EQ(system.simd(), 0u);
}

TEST_F(SolarisSystemTest, FailingFacilitiesGiveTheBaseDefaults) {
    // The kstat open fails, there is no platform name, uname fails and the page size is -1.
    state.kstatOpens = false;
    state.hasPlatformName = false;
    state.hasUname = false;
    state.pageSize = -1;
    SolarisSystem system = probe();
    EXPECT_EQ(system.cpu(), "");
    EXPECT_EQ(system.cpuid(), "");
    EXPECT_EQ(system.cpu_frequency(), 0u);
    EXPECT_EQ(system.cpu_logical_count(), 0u);
    EXPECT_EQ(system.cpu_physical_count(), 0u);
    EXPECT_EQ(system.os(), "N/A");
    EXPECT_EQ(system.model(), "N/A");
    EXPECT_EQ(system.motherboard(), "N/A");
    // When memory size cannot be read, the answer is all ones, the same as free memory.
    EXPECT_EQ(system.memory_size(), ~0ULL);
}

TEST_F(SolarisSystemTest, MissingStatisticsGiveTheBaseDefaults) {
    FakeKstatData bare;
    bare.module = "cpu_info";
    state.chain = {bare};
    SolarisSystem system = probe();
    // An entry with no statistics still counts as one logical processor, but without a chip_id it
    // adds no physical one.
    EXPECT_EQ(system.cpu_logical_count(), 1u);
    EXPECT_EQ(system.cpu(), "");
    EXPECT_EQ(system.cpu_frequency(), 0u);
    EXPECT_EQ(system.cpu_physical_count(), 0u);
}

}  // namespace
}  // namespace zephyrant
