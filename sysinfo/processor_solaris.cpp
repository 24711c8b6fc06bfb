// Solaris answers processor questions through kstat in the probe, so the record gathers no more.
#include "sysinfo/processor.h"

namespace zephyrant {

void Processor::gather_platform(const FileReader&) {}
void Processor::gather_clock(const FileReader&) {}
void Processor::gather_cache(const FileReader&) {}
void Processor::gather_processor_count(const FileReader&) {}

}  // namespace zephyrant
