// Thread placement on Solaris: not requested; threads run where the system puts them.
#include "framework/thread_placement.h"

namespace zephyrant {

std::vector<int> schedulableProcessors() { return std::vector<int>(); }

int currentProcessor() { return -1; }

ThreadPlacement::ThreadPlacement() { pthread_attr_init(&attributeSet); }

ThreadPlacement::~ThreadPlacement() { pthread_attr_destroy(&attributeSet); }

bool ThreadPlacement::place(int) { return false; }

}  // namespace zephyrant
