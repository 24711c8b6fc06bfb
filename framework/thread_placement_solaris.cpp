// Keeping the calling thread on its processor, on Solaris: not requested; threads run where the
// system puts them.
#include "framework/thread_placement.h"

namespace zephyrant {

struct StayOnProcessor::SavedSet {};

StayOnProcessor::StayOnProcessor() : saved(nullptr) {}

StayOnProcessor::~StayOnProcessor() {}

}  // namespace zephyrant
