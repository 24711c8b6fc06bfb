// Architectures without an identification reader: the record keeps its initial values.
#include "sysinfo/processor.h"

namespace zephyrant {

std::string get_processor_vendor_string(const FileReader&) { return ""; }
std::string get_processor_id(const FileReader&) { return ""; }
std::string get_processor_brand(const FileReader&) { return ""; }
std::string get_processor_name(const FileReader&) { return ""; }
unsigned long long get_processor_clock() { return 0; }
std::string get_processor_features(const FileReader&) { return ""; }

}  // namespace zephyrant
