// The firmware's SMBIOS structure table: BIOS and baseboard identification and memory devices.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zephyrant {

// One type 17 (Memory Device) structure, values as the table holds them.
struct MemoryDeviceStructure {
    std::uint16_t size = 0;
    std::uint8_t formFactor = 0;
    std::string deviceLocator;
    std::string bankLocator;
    std::uint8_t memoryType = 0;
    std::uint16_t typeDetail = 0;
    std::uint16_t speed = 0;
    std::string manufacturer;
};

struct SMBIOS {
    ~SMBIOS();
    std::string biosVendor;
    std::string biosVersion;
    std::string biosReleaseDate;
    std::uint8_t biosMajorRelease = 0;
    std::uint8_t biosMinorRelease = 0;
    std::string boardManufacturer;
    std::string boardProduct;
    std::string boardVersion;
    std::string boardSerialNumber;
    // External clock of the first type 4 (Processor Information) structure that has one, in MHz.
    std::uint16_t processorExternalClock = 0;
    std::vector<MemoryDeviceStructure*> memoryDevices;  // owned
};

// The parsed table of this machine, fetched and parsed on the first call that finds one and kept
// for the rest of the process; null when no raw table can be read (a later call tries again).
const SMBIOS* fetch_smbios();
// The raw structure table (without the entry point) in a new[] array the caller releases; false,
// null and 0 when the platform offers none (per platform).
bool fetch_raw_smbios(unsigned char** data, unsigned* length);
// A new record with the fields of the structures in data[0, length).
const SMBIOS* parse_smbios(unsigned char* data, unsigned length);
// A hexadecimal dump of the raw table, where the platform offers one (per platform).
void print_raw_smbios(std::ostream& out);
// Sixteen bytes a line: offset, hexadecimal bytes, printable characters.
void print_hex_dump(std::ostream& out, const unsigned char* data, unsigned length);

}  // namespace zephyrant

namespace zephyrant {

// The name of a type 17 memory type code (e.g. 0x1A "DDR4"); "" for Other, Unknown and codes
// this program does not know.
std::string smbiosMemoryTypeName(std::uint8_t code);
// The memory type of the first installed device (size not 0) with a known type; "" when none.
std::string installedMemoryType(const SMBIOS& smbios);

}  // namespace zephyrant
