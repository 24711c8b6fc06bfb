// Where a single worker runs: on the processor of the thread that starts it, for all eight runs.
#pragma once

#include <memory>

namespace zephyrant {

// While it lives, keeps the calling thread on the processor it runs on now, so that every thread
// it creates meanwhile starts there too (a new thread inherits its creator's processor set, at
// no cost inside a timed run). A single worker then runs where its data was first touched, is
// never moved in mid-run, and needs no other processor woken to start. Restores the calling
// thread's former set when it ends. Does nothing where the system cannot tell or keep a thread's
// processor.
class StayOnProcessor {
public:
    StayOnProcessor();
    ~StayOnProcessor();
    StayOnProcessor(const StayOnProcessor&) = delete;
    StayOnProcessor& operator=(const StayOnProcessor&) = delete;

    // Whether the calling thread was kept on one processor.
    bool kept() const { return saved != nullptr; }

private:
    struct SavedSet;
    std::unique_ptr<SavedSet> saved;  // null when the thread was not kept
};

}  // namespace zephyrant
