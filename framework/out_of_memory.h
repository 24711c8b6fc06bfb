// The programs' one way to end when memory runs out: a message and status 1.
#pragma once

namespace zephyrant {

// Writes "<program>: out of memory." to standard error, flushes standard output and standard
// error, and ends the process with status 1. Callable from any thread.
[[noreturn]] void outOfMemory();

// Names the program in the message and makes outOfMemory() the handler a failing operator new
// calls, so that a refused allocation ends the same way instead of aborting with an uncaught
// std::bad_alloc (status 134). Call once, at the top of main, before any thread starts.
void installOutOfMemoryHandler(const char* programName);

}  // namespace zephyrant
