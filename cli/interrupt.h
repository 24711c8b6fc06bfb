// The interrupt key in the endless modes: the first interrupt ends the run gently, a second one
// ends the process at once.
#pragma once

namespace zephyrant {

class ZephyrantDriver;

// From now on the first SIGINT cancels `driver`: the pass under way finishes its current
// benchmark, the mode reports its statistics and returns. The handler is reset on entry, so a
// second SIGINT has its default effect and ends the process. An interrupt the process was
// started ignoring (a background job) stays ignored. Returns false if the handler could not be
// installed.
bool cancelOnInterrupt(ZephyrantDriver* driver);

// Puts back the default SIGINT behaviour; call before `driver` goes away.
void restoreDefaultInterrupt();

}  // namespace zephyrant
