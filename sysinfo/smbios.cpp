// Parsing of the SMBIOS structure table and the process-wide parsed record.
#include "sysinfo/smbios.h"

#include <cstdio>
#include <map>

namespace zephyrant {

namespace {

const SMBIOS* g_smbios = nullptr;

// The structure being read: its formatted area and the fields bound to its string numbers.
struct Structure {
    const unsigned char* bytes;
    unsigned length;  // formatted length L
    std::map<unsigned, std::string*> bindings;

    bool covers(unsigned offset, unsigned size) const { return offset + size <= length; }
    std::uint8_t byteAt(unsigned offset) const { return covers(offset, 1) ? bytes[offset] : 0; }
    std::uint16_t wordAt(unsigned offset) const {
        return covers(offset, 2) ? static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8)) : 0;
    }
    // A later field naming the same string number replaces the earlier; number 0 is no string.
    void bind(unsigned offset, std::string* field) {
        if (covers(offset, 1) && bytes[offset] != 0) bindings[bytes[offset]] = field;
    }
};

void takeBios(Structure* s, SMBIOS* record) {
    s->bind(0x04, &record->biosVendor);
    s->bind(0x05, &record->biosVersion);
    s->bind(0x08, &record->biosReleaseDate);
    record->biosMajorRelease = s->byteAt(0x14);
    record->biosMinorRelease = s->byteAt(0x15);
}

void takeBoard(Structure* s, SMBIOS* record) {
    s->bind(0x04, &record->boardManufacturer);
    s->bind(0x05, &record->boardProduct);
    s->bind(0x06, &record->boardVersion);
    s->bind(0x07, &record->boardSerialNumber);
}

void takeProcessor(const Structure& s, SMBIOS* record) {
    if (record->processorExternalClock == 0) record->processorExternalClock = s.wordAt(0x12);
}

void takeMemoryDevice(Structure* s, SMBIOS* record) {
    MemoryDeviceStructure* device = new MemoryDeviceStructure();
    device->size = s->wordAt(0x0C);
    device->formFactor = s->byteAt(0x0E);
    device->memoryType = s->byteAt(0x12);
    device->typeDetail = s->wordAt(0x13);
    device->speed = s->wordAt(0x15);
    s->bind(0x10, &device->deviceLocator);
    s->bind(0x11, &device->bankLocator);
    s->bind(0x17, &device->manufacturer);
    record->memoryDevices.push_back(device);
}

void takeFields(Structure* s, SMBIOS* record) {
    switch (s->bytes[0]) {
        case 0: takeBios(s, record); break;
        case 2: takeBoard(s, record); break;
        case 4: takeProcessor(*s, record); break;
        case 17: takeMemoryDevice(s, record); break;
        default: break;
    }
}

// Reads the string set at [at, end), which ends at the first pair of NUL bytes, into strings
// (bytes outside 20h-7Fh become '?'); returns the position after the pair, or null when the set
// runs past end.
const unsigned char* readStrings(const unsigned char* at, const unsigned char* end,
                                 std::vector<std::string>* strings) {
    const unsigned char* stop = at;
    while (end - stop >= 2 && (stop[0] != 0 || stop[1] != 0)) ++stop;
    if (end - stop < 2) return nullptr;
    std::string current;
    for (const unsigned char* byte = at; byte < stop; ++byte) {
        if (*byte == 0) {
            strings->push_back(current);
            current.clear();
            continue;
        }
        current.push_back(*byte >= 0x20 && *byte <= 0x7F ? static_cast<char>(*byte) : '?');
    }
    if (stop != at) strings->push_back(current);
    return stop + 2;
}

void storeStrings(const Structure& s, const std::vector<std::string>& strings) {
    for (const auto& binding : s.bindings) {
        if (binding.first <= strings.size()) *binding.second = strings[binding.first - 1];
    }
}

}  // namespace

SMBIOS::~SMBIOS() {
    for (MemoryDeviceStructure* device : memoryDevices) delete device;
}

// A structure whose header, formatted area or string set would run past the end ends the walk
// before any of its fields are taken; so does a formatted length below the 4-byte header, which
// would place the string set inside the header.
const SMBIOS* parse_smbios(unsigned char* data, unsigned length) {
    SMBIOS* record = new SMBIOS();
    const unsigned char* end = data + length;
    const unsigned char* at = data;
    while (at < end) {
        if (end - at < 4 || at[1] < 4 || at[1] > end - at) break;
        Structure structure{at, at[1], {}};
        std::vector<std::string> strings;
        const unsigned char* next = readStrings(at + structure.length, end, &strings);
        if (next == nullptr) break;
        takeFields(&structure, record);
        storeStrings(structure, strings);
        at = next;
    }
    return record;
}

const SMBIOS* fetch_smbios() {
    if (g_smbios != nullptr) return g_smbios;
    unsigned char* data = nullptr;
    unsigned length = 0;
    if (fetch_raw_smbios(&data, &length)) g_smbios = parse_smbios(data, length);
    delete[] data;
    return g_smbios;
}

void print_hex_dump(std::ostream& out, const unsigned char* data, unsigned length) {
    for (unsigned line = 0; line < length; line += 16) {
        char text[16];
        std::snprintf(text, sizeof(text), "%08x ", line);
        out << text;
        std::string printable;
        for (unsigned i = line; i < line + 16; ++i) {
            if (i < length) std::snprintf(text, sizeof(text), " %02x", data[i]);
            out << (i < length ? text : "   ");
            if (i < length) printable.push_back(data[i] >= 0x20 && data[i] < 0x7F ? static_cast<char>(data[i]) : '.');
        }
        out << "  " << printable << "\n";
    }
}

}  // namespace zephyrant

namespace zephyrant {

namespace {

// Codes 03h to 24h of the memory type field, in order; "" for reserved codes.
const char* const kMemoryTypeNames[] = {
    "DRAM", "EDRAM", "VRAM", "SRAM", "RAM", "ROM", "FLASH", "EEPROM", "FEPROM", "EPROM", "CDRAM",
    "3DRAM", "SDRAM", "SGRAM", "RDRAM", "DDR", "DDR2", "DDR2 FB-DIMM", "", "", "", "DDR3", "FBD2",
    "DDR4", "LPDDR", "LPDDR2", "LPDDR3", "LPDDR4", "Logical non-volatile device", "HBM", "HBM2",
    "DDR5", "LPDDR5", "HBM3",
};
const unsigned kFirstNamedMemoryType = 0x03;

}  // namespace

std::string smbiosMemoryTypeName(std::uint8_t code) {
    const unsigned count = sizeof(kMemoryTypeNames) / sizeof(kMemoryTypeNames[0]);
    if (code < kFirstNamedMemoryType || code >= kFirstNamedMemoryType + count) return "";
    return kMemoryTypeNames[code - kFirstNamedMemoryType];
}

std::string installedMemoryType(const SMBIOS& smbios) {
    for (const MemoryDeviceStructure* device : smbios.memoryDevices) {
        const std::string name = smbiosMemoryTypeName(device->memoryType);
        if (device->size != 0 && !name.empty()) return name;
    }
    return "";
}

}  // namespace zephyrant
