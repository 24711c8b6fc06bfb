// Processor-affinity requests; on this system they leave threads unrestricted.
#pragma once

namespace zephyrant {

// Every operation returns at once without effect: the measurement protocol asks for affinity at
// fixed points, and the reference figures were taken with unrestricted threads.
class ThreadAffinity {
public:
    ThreadAffinity() {}

    void disable_all_processors() {}
    void enable_processor(unsigned) {}
    void disable_processor(unsigned) {}
    bool is_processor_enabled(unsigned) const { return true; }
    void set_affinity() {}
    void set_default_affinity() {}
};

}  // namespace zephyrant
