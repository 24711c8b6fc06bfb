// "Stdlib Allocate": malloc/free pairs per second on a churning set of small blocks.
#include "benchmark/memory_allocate.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "benchmark/allocation_churn.h"
#include "framework/out_of_memory.h"

namespace zephyrant {

namespace {

// The platform allocator, called exactly as an application would, counting its calls and
// recording each address handed out in a record made before the run (`room` entries).
struct SystemHeap {
    SystemHeap(std::uintptr_t* record, std::size_t room, unsigned replacements)
        : record(record), room(room), replacements(replacements) {}

    void* allocate(std::size_t bytes) {
        void* block = std::malloc(bytes);
        if (counts.allocated < room) record[counts.allocated] = reinterpret_cast<std::uintptr_t>(block);
        ++counts.allocated;
        if (block == nullptr && bytes != 0) ++counts.refused;
        return block;
    }
    void release(void* block) {
        ++counts.released;
        counts.releasedAddresses += reinterpret_cast<std::uintptr_t>(block);
        std::free(block);
    }
    // Writes a byte at both ends of every last live block, reads them all back, then puts back
    // what was there, last first: a few thousand loads and stores on the stack and the blocks
    // against the churn's half a million calls. A block handed out twice loses a byte, and
    // memory is left as it was even then, so that the releases that follow stay sound.
    void holding(void** slots) {
        struct Ends {
            unsigned char* block;
            std::size_t bytes;
            unsigned char first, last;
        } ends[kChurnSlots];
        for (unsigned s = 0; s < kChurnSlots; ++s) {
            ends[s].block = static_cast<unsigned char*>(slots[s]);
            ends[s].bytes = ends[s].block == nullptr ? 0 : lastBytes(s);
        }
        for (unsigned s = 0; s < kChurnSlots; ++s) {
            Ends& e = ends[s];
            if (e.bytes == 0) continue;
            e.first = e.block[0];
            e.block[0] = static_cast<unsigned char>(s);
            e.last = e.block[e.bytes - 1];
            e.block[e.bytes - 1] = static_cast<unsigned char>(~s);
        }
        for (unsigned s = 0; s < kChurnSlots; ++s) {
            const Ends& e = ends[s];
            if (e.bytes != 0 && (e.block[0] != static_cast<unsigned char>(s) ||
                                 e.block[e.bytes - 1] != static_cast<unsigned char>(~s)))
                ++counts.unwritable;
        }
        for (unsigned s = kChurnSlots; s-- > 0;) {
            const Ends& e = ends[s];
            if (e.bytes == 0) continue;
            e.block[e.bytes - 1] = e.last;
            e.block[0] = e.first;
        }
    }
    // The size of slot s's last block: 1 KiB if never replaced, else 4 × s.
    std::size_t lastBytes(unsigned s) const {
        return s < replacements ? 4 * static_cast<std::size_t>(s) : kChurnFirstBlockBytes;
    }

    std::uintptr_t* record;
    std::size_t room;
    unsigned replacements;
    MemoryAllocate::HeapCounts counts;
};

// One block: its bytes [begin, end) and the allocations [born, released) it was held over.
struct HeldBlock {
    std::uintptr_t begin, end;
    unsigned born, released;
};

// Allocation `index` of `count`: the next allocation into the same slot, 1,024 calls later,
// releases it; the slot table and the last blocks are held to the end.
HeldBlock heldBlock(std::uintptr_t address, unsigned index, unsigned count) {
    const std::size_t bytes = std::max<std::size_t>(churnRequestBytes(index), 1);
    const unsigned released = index == 0 ? count : std::min(index + kChurnSlots, count);
    return {address, address + bytes, index, released};
}

bool overlapFound(const HeldBlock& a, const HeldBlock& b, std::string* err) {
    if (!(a.born < b.released && b.born < a.released && a.begin < b.end && b.begin < a.end))
        return false;
    *err = "allocations " + std::to_string(std::min(a.born, b.born)) + " and " +
           std::to_string(std::max(a.born, b.born)) + " overlap while both are held";
    return true;
}

// A block's address and allocation number, sorted by address.
struct Placed {
    std::uintptr_t address;
    unsigned index;
    bool operator<(const Placed& other) const { return address < other.address; }
};

// Sweeps blocks in address order, keeping those whose bytes reach the current start: under a
// sound allocator only a block or two at a time.
bool sweepDistinct(const std::vector<Placed>& sorted, unsigned count,
                   std::vector<HeldBlock>* reaching, std::string* err) {
    reaching->clear();
    for (const Placed& placed : sorted) {
        const HeldBlock block = heldBlock(placed.address, placed.index, count);
        for (std::size_t i = 0; i < reaching->size();) {
            HeldBlock& earlier = (*reaching)[i];
            if (earlier.end <= block.begin) {
                earlier = reaching->back();
                reaching->pop_back();
                continue;
            }
            if (overlapFound(earlier, block, err)) return false;
            ++i;
        }
        reaching->push_back(block);
    }
    return true;
}

}  // namespace

Benchmark* MemoryAllocate::factory(const Parameters* parameters) {
    return new MemoryAllocate(parameters, 262144);
}

bool churnBlocksDistinct(const std::vector<std::uintptr_t>& addresses, std::string* err) {
    const unsigned count = static_cast<unsigned>(addresses.size());
    if (count == 0 || addresses[0] == 0) return true;
    // The slot table is held throughout: against every block.
    const HeldBlock table = heldBlock(addresses[0], 0, count);
    for (unsigned i = 1; i < count; ++i) {
        if (addresses[i] != 0 && overlapFound(table, heldBlock(addresses[i], i, count), err))
            return false;
    }
    // Any other block is held for at most 1,024 allocations, so two blocks held together were
    // allocated fewer than 1,024 calls apart: both lie in one chunk of 1,024 calls or in two
    // chunks in a row. Each chunk is sorted once and merged with the one before it.
    std::vector<Placed> previous, current, window;
    std::vector<HeldBlock> reaching;
    for (unsigned first = 1; first < count; first += kChurnSlots) {
        const unsigned last = std::min(first + kChurnSlots, count);
        current.clear();
        for (unsigned i = first; i < last; ++i) {
            if (addresses[i] != 0) current.push_back({addresses[i], i});
        }
        std::sort(current.begin(), current.end());
        window.clear();
        std::merge(previous.begin(), previous.end(), current.begin(), current.end(),
                   std::back_inserter(window));
        if (!sweepDistinct(window, count, &reaching, err)) return false;
        previous.swap(current);
    }
    return true;
}

MemoryAllocate::MemoryAllocate(const Parameters* parameters, unsigned replacements)
    : Benchmark(parameters),
      replacements(replacements),
      workerAddresses(threadCount, std::vector<std::uintptr_t>(churnAllocationCount(replacements))),
      workerCounts(threadCount) {}

void MemoryAllocate::worker(int index) {
    // Callers may drive more indices than the instance has workers; those record nothing.
    const bool recorded = index < static_cast<int>(workerCounts.size());
    std::vector<std::uintptr_t>* record = recorded ? &workerAddresses[index] : nullptr;
    SystemHeap heap(recorded ? record->data() : nullptr, recorded ? record->size() : 0, replacements);
    const unsigned churned = cutShort(index) && replacements > 0 ? replacements - 1 : replacements;
    if (!churnAllocations(heap, churned)) outOfMemory();  // on this worker's thread
    if (recorded) workerCounts[index] = heap.counts;
    allocationCount += churnAllocationCount(replacements);
}

// The address record needs no poison: the counts say how much of it the run wrote.
void MemoryAllocate::poisonOutputs() {
    for (HeapCounts& counts : workerCounts) counts = HeapCounts();
}

void MemoryAllocate::verify(std::vector<WrongResult>* wrong) {
    const unsigned long long expected = churnAllocationCount(replacements);
    for (int i = 0; i < threadCount; ++i) {
        const HeapCounts& counts = workerCounts[i];
        const std::vector<std::uintptr_t>& addresses = workerAddresses[i];
        unsigned long long allocatedAddresses = 0;
        for (std::uintptr_t address : addresses) allocatedAddresses += address;
        const bool counted = counts.allocated == expected && counts.released == expected &&
                             counts.refused == 0 && counts.unwritable == 0;
        std::string overlap;
        if (counted && allocatedAddresses == counts.releasedAddresses &&
            churnBlocksDistinct(addresses, &overlap))
            continue;
        const std::string got =
            std::to_string(counts.allocated) + " allocations, " + std::to_string(counts.released) +
            " releases, " + std::to_string(counts.refused) + " refused, " +
            std::to_string(counts.unwritable) + " last blocks not writable, " +
            (!counted ? std::string("addresses not checked")
             : allocatedAddresses != counts.releasedAddresses ? std::string("released other addresses")
                                                              : overlap);
        wrong->push_back({i,
                          std::to_string(expected) +
                              " allocations and releases, none refused, all writable, the same "
                              "addresses, no two held blocks overlapping",
                          got});
    }
}

void MemoryAllocate::spoilOutput(int index) { workerCounts[index].released ^= 1; }

double MemoryAllocate::computeResult(double elapsed) {
    const unsigned long long count = allocationCount;
    return (1.0 / elapsed) * static_cast<double>(count);
}

}  // namespace zephyrant
