// Solaris offers no source of the raw SMBIOS table.
#include "sysinfo/smbios.h"

namespace zephyrant {

bool fetch_raw_smbios(unsigned char** data, unsigned* length) {
    *data = nullptr;
    *length = 0;
    return false;
}

void print_raw_smbios(std::ostream&) {}

}  // namespace zephyrant
