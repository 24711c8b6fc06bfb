// Fuzz target: the SMBIOS structure table parser on any bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sysinfo/smbios.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly `size` bytes, so that a read past the table shows as an overflow.
    std::vector<unsigned char> table(data, data + size);
    const zephyrant::SMBIOS* parsed =
        zephyrant::parse_smbios(table.empty() ? nullptr : table.data(), static_cast<unsigned>(size));
    if (parsed != nullptr) zephyrant::installedMemoryType(*parsed);
    delete parsed;
    return 0;
}
