// Construction of the processor record and the vendor table.
#include "sysinfo/processor.h"

namespace zephyrant {

// Delegates to the FileReader constructor, using the system's reader.
Processor::Processor() : Processor(systemFileReader()) {}

Processor::Processor(const FileReader& files) {
    // Identification runs first, then the platform's clock, cache and count gathering.
    gather_information(files);
    gather_platform(files);
}

// The BlankTag constructor runs no gathering, so every field keeps its initializer.
Processor Processor::blank() { return Processor(BlankTag()); }

void Processor::gather_information(const FileReader& files) {
    vendorString = get_processor_vendor_string(files);
    // Must follow the vendorString assignment, since the enum is derived from it.
    vendor = get_processor_vendor(vendorString);
    id = get_processor_id(files);
    brand = get_processor_brand(files);
    name = get_processor_name(files);
}

Processor::Vendor get_processor_vendor(const std::string& vendor) {
    if (vendor == "AuthenticAMD") return Processor::kAMD;
    if (vendor == "GenuineIntel") return Processor::kIntel;
    if (vendor == "CentaurHauls") return Processor::kCentaur;
    return Processor::kOther;
}

}  // namespace zephyrant
