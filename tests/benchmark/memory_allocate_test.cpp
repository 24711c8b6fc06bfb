// The allocation churn: counts, request sizes, which block each replacement frees.
#include "benchmark/memory_allocate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchmark/allocation_churn.h"

namespace zephyrant {
namespace {

// Serves requests from malloc and records every request and release in order.
struct RecordingHeap {
    struct Event {
        bool allocation;
        std::size_t bytes;
        void* block;
    };
    void* allocate(std::size_t bytes) {
        void* block = std::malloc(bytes == 0 ? 1 : bytes);
        events.push_back({true, bytes, block});
        return block;
    }
    void release(void* block) {
        events.push_back({false, 0, block});
        std::free(block);
    }
    void holding(void** slots) { (void)slots; }
    std::vector<Event> allocations() const {
        std::vector<Event> result;
        for (const Event& event : events) {
            if (event.allocation) result.push_back(event);
        }
        return result;
    }
    std::vector<Event> events;
};

TEST(MemoryAllocateTest, ChurnRequestsTableBlocksThenCyclingSizes) {
    RecordingHeap heap;
    ASSERT_TRUE(churnAllocations(heap, 2050));
    const std::vector<RecordingHeap::Event> allocations = heap.allocations();
    ASSERT_EQ(2050u + 1025u, allocations.size());
    EXPECT_EQ(1024 * sizeof(void*), allocations[0].bytes);  // room for 1,024 pointers
    for (unsigned s = 1; s <= 1024; ++s) ASSERT_EQ(1024u, allocations[s].bytes);
    for (unsigned r = 0; r < 2050; ++r)
        ASSERT_EQ(4u * (r % 1024), allocations[1025 + r].bytes) << r;
    EXPECT_EQ(2 * allocations.size(), heap.events.size());  // everything is released
}

// Replacement r first releases the block in slot r mod 1,024: the 1,025th releases the 0-byte
// block the first replacement made.
TEST(MemoryAllocateTest, ReplacementAfterACycleFreesTheFirstReplacementsBlock) {
    RecordingHeap heap;
    ASSERT_TRUE(churnAllocations(heap, 1025));
    const std::vector<RecordingHeap::Event>& events = heap.events;
    const std::size_t firstReplacement = 1025;  // table and first blocks come before
    ASSERT_FALSE(events[firstReplacement].allocation);
    EXPECT_EQ(events[1].block, events[firstReplacement].block);
    const RecordingHeap::Event& zeroBlock = events[firstReplacement + 1];
    EXPECT_EQ(0u, zeroBlock.bytes);
    const std::size_t replacement1025 = firstReplacement + 2 * 1024;
    ASSERT_FALSE(events[replacement1025].allocation);
    EXPECT_EQ(zeroBlock.block, events[replacement1025].block);
}

// Addresses of a churn of 3,000 replacements laid out as a sound allocator might: every block
// in its own 4 KiB, a slot's blocks alternating between two places so that addresses return.
std::vector<std::uintptr_t> soundChurnAddresses() {
    const unsigned count = churnAllocationCount(3000);
    std::vector<std::uintptr_t> addresses(count);
    addresses[0] = 0x100000;  // the table, 8 KiB at most
    for (unsigned i = 1; i < count; ++i) {
        const unsigned slot = (i - 1) % kChurnSlots;
        const unsigned round = (i - 1) / kChurnSlots;
        addresses[i] = 0x200000 + (2 * slot + round % 2) * 4096;
    }
    return addresses;
}

// Allocation number of replacement r.
unsigned replacementCall(unsigned r) { return 1 + kChurnSlots + r; }

TEST(MemoryAllocateTest, HeldBlocksMustNotOverlap) {
    const std::vector<std::uintptr_t> sound = soundChurnAddresses();
    struct Case {
        const char* name;
        unsigned call;          // allocation whose address changes
        long long sourceCall;   // take that allocation's address (-1: none)
        std::uintptr_t offset;  // plus this
        bool distinct;
    };
    const Case cases[] = {
        {"sound", 0, -1, 0, true},
        // A slot's new block where its released block was: sound reuse.
        {"reuse of the released block", replacementCall(2500), replacementCall(1476), 0, true},
        // Where the block a slot held 1,023 calls ago still is (released one call later).
        {"inside a held neighbour", replacementCall(2500), replacementCall(1477), 8, false},
        {"a block released earlier in the cycle", replacementCall(2500), replacementCall(1475), 0,
         true},
        {"first block onto the table's last byte", 5, 0, 1024 * sizeof(void*) - 1, false},
        {"last block onto the first block of slot 0", replacementCall(2999), 1, 0, true},
        {"replacement onto a first block still held", replacementCall(3), 10, 1000, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uintptr_t> addresses = sound;
        if (c.sourceCall >= 0) addresses[c.call] = sound[c.sourceCall] + c.offset;
        std::string err;
        EXPECT_EQ(c.distinct, churnBlocksDistinct(addresses, &err)) << c.name << ": " << err;
    }
    // One static block for every call.
    std::vector<std::uintptr_t> one(sound.size(), 0x5000);
    std::string err;
    EXPECT_FALSE(churnBlocksDistinct(one, &err));
    EXPECT_NE(std::string::npos, err.find("overlap")) << err;
}

TEST(MemoryAllocateTest, WorkerCallCountsEveryAllocation) {
    const Benchmark::Parameters parameters = {kStdlibAllocate, false, false};
    for (unsigned replacements : {0u, 262144u}) {
        MemoryAllocate allocate(&parameters, replacements);
        allocate.worker(0);
        EXPECT_EQ(replacements + 1025ull, allocate.allocations());
        allocate.reset();
        EXPECT_EQ(0ull, allocate.allocations());
    }
}

TEST(MemoryAllocateTest, FactoryRunCountsOneCallPerRun) {
    const Benchmark::Parameters parameters = {kStdlibAllocate, false, false};
    MemoryAllocate* allocate = static_cast<MemoryAllocate*>(MemoryAllocate::factory(&parameters));
    allocate->run();
    EXPECT_DOUBLE_EQ(263169.0, allocate->computeResult(1.0));
    EXPECT_GT(allocate->result()->value, 0.0);
    EXPECT_EQ(kAllocationsPerSecond, allocate->result()->units);
    delete allocate;
}

}  // namespace
}  // namespace zephyrant
