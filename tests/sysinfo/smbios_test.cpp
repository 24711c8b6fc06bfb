// The SMBIOS parser on hand-built structure tables.
#include "sysinfo/smbios.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zephyrant {
namespace {

using Bytes = std::vector<unsigned char>;

// A structure of the given type and formatted length: header, formatted bytes set by the
// caller (zeros otherwise), then the string set (two NULs when empty).
struct StructureBuilder {
    Bytes formatted;
    std::vector<std::string> strings;

    // Every formatted byte past the two header bytes starts at zero, including the handle at
    // 02h–03h.
    StructureBuilder(unsigned char type, unsigned char length) : formatted(length, 0) {
        formatted[0] = type;
        formatted[1] = length;
    }
    // at() throws for an offset at or beyond the formatted length, so a case cannot set a byte the
    // length does not cover.
    StructureBuilder& byte(unsigned offset, unsigned char value) {
        formatted.at(offset) = value;
        return *this;
    }
    // Stores a little-endian word, low byte first: 16384 (0x4000) becomes 0x00, 0x40. Bits above
    // the 16th are dropped by the casts.
    StructureBuilder& word(unsigned offset, unsigned value) {
        formatted.at(offset) = static_cast<unsigned char>(value & 0xFF);
        formatted.at(offset + 1) = static_cast<unsigned char>(value >> 8);
        return *this;
    }
    // Strings are numbered from 1 in the order they are added; formatted bytes refer to them by
    // that number.
    StructureBuilder& text(const std::string& s) {
        strings.push_back(s);
        return *this;
    }
    // Each string ends with a NUL and one more NUL closes the set: "V", "W" give V\0W\0\0. With no
    // strings, two NULs are written.
    void appendTo(Bytes* table) const {
        table->insert(table->end(), formatted.begin(), formatted.end());
        for (const std::string& s : strings) {
            table->insert(table->end(), s.begin(), s.end());
            table->push_back(0);
        }
        if (strings.empty()) table->push_back(0);
        table->push_back(0);
    }
};

Bytes tableOf(const std::vector<StructureBuilder>& structures) {
    Bytes table;
    for (const StructureBuilder& s : structures) s.appendTo(&table);
    return table;
}

// Takes the table by value so its bytes stay alive for the whole parse; the caller owns the
// returned record.
std::unique_ptr<const SMBIOS> parse(Bytes table) {
    return std::unique_ptr<const SMBIOS>(parse_smbios(table.data(), static_cast<unsigned>(table.size())));
}

// Strings 1, 2 and 3 are named at 04h (vendor), 05h (version) and 08h (release date). The release
// bytes at 14h and 15h lie inside the structure only when length is at least 0x16.
StructureBuilder bios(unsigned char length) {
    return StructureBuilder(0, length).byte(0x04, 1).byte(0x05, 2).byte(0x08, 3).text("Vendor").text("1.2").text(
        "01/02/2023");
}

TEST(SmbiosParse, BiosReleaseBytesNeedTheLengthThatCoversThem) {
    // Length 0x14 ends just before offset 14h, so both release bytes stay 0 even though the
    // strings are read.
    auto shortBios = parse(tableOf({bios(0x14)}));
    EXPECT_EQ(shortBios->biosVendor, "Vendor");
    EXPECT_EQ(shortBios->biosVersion, "1.2");
    EXPECT_EQ(shortBios->biosReleaseDate, "01/02/2023");
    EXPECT_EQ(shortBios->biosMajorRelease, 0);
    EXPECT_EQ(shortBios->biosMinorRelease, 0);

    auto fullBios = parse(tableOf({bios(0x16).byte(0x14, 5).byte(0x15, 17)}));
    EXPECT_EQ(fullBios->biosMajorRelease, 5);
    EXPECT_EQ(fullBios->biosMinorRelease, 17);
}

TEST(SmbiosParse, StringFieldBeyondTheFormattedLengthStaysEmpty) {
    // Length 6 covers vendor (04h) and version (05h) but not the release date (08h).
    auto record = parse(tableOf({StructureBuilder(0, 6).byte(0x04, 1).byte(0x05, 2).text("V").text("W").text("X")}));
    EXPECT_EQ(record->biosVendor, "V");
    EXPECT_EQ(record->biosVersion, "W");
    // Offset 08h is beyond length 6, so string 3, though present, is never taken.
    EXPECT_EQ(record->biosReleaseDate, "");
}

TEST(SmbiosParse, LaterFieldNamingTheSameStringTakesIt) {
    // Both fields name string 1, yet only the later one receives it.
    auto record = parse(tableOf({StructureBuilder(0, 0x18).byte(0x04, 1).byte(0x05, 1).text("Only")}));
    EXPECT_EQ(record->biosVendor, "");
    EXPECT_EQ(record->biosVersion, "Only");
}

TEST(SmbiosParse, BytesOutsidePrintableRangeBecomeQuestionMarks) {
    // The newline and the byte 0xE9 each become '?', while 0x7F is kept as it is.
    auto record = parse(tableOf({StructureBuilder(2, 8).byte(0x04, 1).byte(0x05, 2).text("A\nB").text(
        std::string("caf\xE9\x7F"))}));
    EXPECT_EQ(record->boardManufacturer, "A?B");
    EXPECT_EQ(record->boardProduct, "caf?\x7F");
}

TEST(SmbiosParse, SecondBiosStructureReplacesFieldsItSupplies) {
    // The second BIOS structure has length 0x14. It names string 1 for the vendor, string 3
    // (absent) for the version, and leaves the release-date index zero.
    auto record = parse(tableOf({bios(0x16).byte(0x14, 5).byte(0x15, 1),
                                 StructureBuilder(0, 0x14).byte(0x04, 1).byte(0x05, 3).text("Other")}));
    EXPECT_EQ(record->biosVendor, "Other");
    EXPECT_EQ(record->biosVersion, "1.2");  // string 3 does not exist: the first value stays
    EXPECT_EQ(record->biosReleaseDate, "01/02/2023");
    // The release bytes lie outside the second structure's length, yet they read 0: unlike the
    // strings, they are replaced even though not supplied.
    EXPECT_EQ(record->biosMajorRelease, 0);
    EXPECT_EQ(record->biosMinorRelease, 0);
}

TEST(SmbiosParse, MemoryDevicesBoardAndOtherTypes) {
    // The table holds a type 1 structure, a board with four strings, a type 4 with a word at 12h,
    // a full type 17, a header-only type 17, a type 127 and then a BIOS.
    auto record = parse(tableOf({
        StructureBuilder(1, 0x1B).byte(0x04, 1).text("Skipped system"),
        StructureBuilder(2, 0x08).byte(0x04, 1).byte(0x05, 2).byte(0x06, 3).byte(0x07, 4)
            .text("Maker").text("Board").text("v1").text("SN"),
        StructureBuilder(4, 0x1A).word(0x12, 100),
        StructureBuilder(17, 0x1B).word(0x0C, 16384).byte(0x0E, 9).byte(0x10, 1).byte(0x11, 2)
            .byte(0x12, 0x1A).word(0x13, 0x0080).word(0x15, 3200).byte(0x17, 3)
            .text("DIMM 0").text("BANK 0").text("Acme"),
        StructureBuilder(17, 0x04),
        StructureBuilder(127, 0x04),
        StructureBuilder(0, 0x14).byte(0x04, 1).text("After end"),
    }));
    EXPECT_EQ(record->boardManufacturer, "Maker");
    EXPECT_EQ(record->boardProduct, "Board");
    EXPECT_EQ(record->boardVersion, "v1");
    EXPECT_EQ(record->boardSerialNumber, "SN");
    EXPECT_EQ(record->processorExternalClock, 100);
    // The header-only type 17 still produces an entry, whose fields stay zero and empty.
    ASSERT_EQ(record->memoryDevices.size(), 2u);
    const MemoryDeviceStructure& dimm = *record->memoryDevices[0];
    EXPECT_EQ(dimm.size, 16384);
    EXPECT_EQ(dimm.formFactor, 9);
    EXPECT_EQ(dimm.deviceLocator, "DIMM 0");
    EXPECT_EQ(dimm.bankLocator, "BANK 0");
    EXPECT_EQ(dimm.memoryType, 0x1A);
    EXPECT_EQ(dimm.typeDetail, 0x0080);
    EXPECT_EQ(dimm.speed, 3200);
    EXPECT_EQ(dimm.manufacturer, "Acme");
    const MemoryDeviceStructure& empty = *record->memoryDevices[1];
    EXPECT_EQ(empty.size, 0);
    EXPECT_EQ(empty.deviceLocator, "");
    EXPECT_EQ(empty.manufacturer, "");
    EXPECT_EQ(record->biosVendor, "After end");  // the walk goes past End of Table
    // installedMemoryType names the memory-type byte set on the first device.
    EXPECT_EQ(installedMemoryType(*record), "DDR4");
}

TEST(SmbiosParse, TruncatedStructureEndsTheWalkKeepingEarlierFields) {
    const Bytes whole = tableOf({StructureBuilder(2, 8).byte(0x04, 1).text("Maker"), bios(0x16).byte(0x14, 7)});
    // The board structure takes 8 formatted bytes, "Maker" plus its NUL (6), and the closing NUL
    // (1), which makes 15.
    const size_t boardSize = 8 + 6 + 1;
    // Cuts at 16, 25, 40 and one byte short of the end each leave the BIOS structure incomplete,
    // so none of its fields are taken.
    for (size_t cut : {boardSize + 1, boardSize + 10, boardSize + 0x16 + 3, whole.size() - 1}) {
        auto record = parse(Bytes(whole.begin(), whole.begin() + cut));
        EXPECT_EQ(record->boardManufacturer, "Maker") << cut;
        EXPECT_EQ(record->biosVendor, "") << cut;
        EXPECT_EQ(record->biosMajorRelease, 0) << cut;
    }
    EXPECT_EQ(parse(whole)->biosMajorRelease, 7);
}

TEST(SmbiosParse, MalformedHeadersEndTheWalk) {
    // The headers give length 0, length 2 (shorter than a header), a single byte, and no bytes;
    // each still yields a record with no devices.
    EXPECT_TRUE(parse(Bytes{0, 0, 0, 0})->memoryDevices.empty());
    EXPECT_TRUE(parse(Bytes{17, 2, 0, 0, 0, 0})->memoryDevices.empty());
    EXPECT_TRUE(parse(Bytes{17})->memoryDevices.empty());
    EXPECT_TRUE(parse(Bytes{})->memoryDevices.empty());
}

TEST(SmbiosMemoryType, NamesKnownCodesOnly) {
    EXPECT_EQ(smbiosMemoryTypeName(0x03), "DRAM");
    EXPECT_EQ(smbiosMemoryTypeName(0x18), "DDR3");
    EXPECT_EQ(smbiosMemoryTypeName(0x22), "DDR5");
    EXPECT_EQ(smbiosMemoryTypeName(0x24), "HBM3");
    // Codes with no name, such as 0x25 just above the highest named code tested, give an empty
    // string.
    EXPECT_EQ(smbiosMemoryTypeName(0x02), "");
    EXPECT_EQ(smbiosMemoryTypeName(0x15), "");
    EXPECT_EQ(smbiosMemoryTypeName(0x25), "");
}

TEST(SmbiosDump, SixteenBytesALineWithText) {
    const unsigned char data[18] = {'S', 'M', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0xFF, 'z'};
    std::ostringstream out;
    // Each line holds an 8-digit hex offset, sixteen lowercase hex bytes, then the text. Bytes
    // that are not printable show as '.'. A short last line is padded so its text lines up.
    print_hex_dump(out, data, sizeof(data));
    EXPECT_EQ(out.str(),
              "00000000  53 4d 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d  SM..............\n"
              "00000010  ff 7a                                            .z\n");
}

}  // namespace
}  // namespace zephyrant
