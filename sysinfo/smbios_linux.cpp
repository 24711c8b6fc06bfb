// The raw SMBIOS table on Linux: the kernel exports it to root as /sys/firmware/dmi/tables/DMI.
#include <cstring>

#include "sysinfo/file_reader.h"
#include "sysinfo/smbios.h"

namespace zephyrant {

bool fetch_raw_smbios(unsigned char** data, unsigned* length) {
    *data = nullptr;
    *length = 0;
    std::string table;
    if (!systemFileReader().read("/sys/firmware/dmi/tables/DMI", &table) || table.empty() ||
        table.size() > 0xFFFFFFFFULL) {
        return false;
    }
    *data = new unsigned char[table.size()];
    std::memcpy(*data, table.data(), table.size());
    *length = static_cast<unsigned>(table.size());
    return true;
}

void print_raw_smbios(std::ostream& out) {
    unsigned char* data = nullptr;
    unsigned length = 0;
    if (fetch_raw_smbios(&data, &length)) print_hex_dump(out, data, length);
    delete[] data;
}

}  // namespace zephyrant
