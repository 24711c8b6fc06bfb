// The programs' one way to end when memory runs out.
#include "framework/out_of_memory.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace zephyrant {
namespace {

// Set once in main, before any thread starts; read only afterwards.
const char* program = "zephyrant";

}  // namespace

// std::_Exit, not exit: memory often runs out on a worker thread, and exit() would run the static
// destructors while the other workers still use what they destroy. Nothing here allocates, and
// the flushes keep what the report has written so far.
void outOfMemory() {
    std::fflush(stdout);
    std::fputs(program, stderr);
    std::fputs(": out of memory.\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

void installOutOfMemoryHandler(const char* programName) {
    program = programName;
    std::set_new_handler(&outOfMemory);
}

}  // namespace zephyrant
