// Decoding of CPUID signatures, brand strings and aarch64 /proc/cpuinfo.
#include "sysinfo/cpu_identity.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "sysinfo/linux_files.h"

namespace zephyrant {

namespace {

// A code and its display name; each table ends with a null-name entry that stops lookupName.
struct CodeName {
    unsigned code;
    const char* name;
};

const CodeName kArmImplementers[] = {
    {0x41, "ARM"},     {0x42, "Broadcom"}, {0x43, "Cavium"},    {0x46, "Fujitsu"},
    {0x48, "HiSilicon"}, {0x4e, "NVIDIA"}, {0x51, "Qualcomm"},  {0x61, "Apple"},
    {0xc0, "Ampere"},  {0, nullptr},
};

// Parts of implementer 0x41 (ARM Ltd.).
const CodeName kArmParts[] = {
    {0xd03, "Cortex-A53"}, {0xd04, "Cortex-A35"}, {0xd05, "Cortex-A55"}, {0xd07, "Cortex-A57"},
    {0xd08, "Cortex-A72"}, {0xd09, "Cortex-A73"}, {0xd0a, "Cortex-A75"}, {0xd0b, "Cortex-A76"},
    {0xd0c, "Neoverse-N1"}, {0xd0d, "Cortex-A77"}, {0xd40, "Neoverse-V1"}, {0xd41, "Cortex-A78"},
    {0xd44, "Cortex-X1"}, {0xd46, "Cortex-A510"}, {0xd47, "Cortex-A710"}, {0xd48, "Cortex-X2"},
    {0xd49, "Neoverse-N2"}, {0xd4f, "Neoverse-V2"}, {0, nullptr},
};

// Features worth naming, in the order they are listed, with their display names.
const char* const kArmFeatures[][2] = {
    {"asimd", "NEON"}, {"asimddp", "DOTPROD"}, {"fphp", "FP16"}, {"aes", "AES"},
    {"pmull", "PMULL"}, {"sha1", "SHA1"}, {"sha2", "SHA2"}, {"sha512", "SHA512"},
    {"crc32", "CRC32"}, {"atomics", "LSE"}, {"sve", "SVE"}, {"sve2", "SVE2"},
};

// This walks the table until the null-name sentinel and returns the first name whose code matches,
// or null for an unknown code.
const char* lookupName(const CodeName* table, unsigned code) {
    for (; table->name != nullptr; ++table) {
        if (table->code == code) return table->name;
    }
    return nullptr;
}

// With base 0, strtoul accepts the "0x" prefix /proc/cpuinfo uses, so "0x41" gives 65; text that
// is not a number gives 0.
unsigned parseCode(const std::string& text) {
    return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 0));
}

// The search resumes at the erase point, so marks joined by erasure are also removed: "((R)R)"
// gives "".
std::string removeAll(std::string text, const std::string& mark) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
        text.erase(at, mark.size());
    }
    return text;
}

// Output order follows kArmFeatures, not the line, and each name appears at most once. Words must
// match whole, so "sve2" never counts as "sve": "fp asimd sve2 aes" gives "NEON AES SVE2".
std::string armFeatureNames(const std::string& line) {
    std::string names;
    for (const auto& feature : kArmFeatures) {
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            if (word != feature[0]) continue;
            names += (names.empty() ? "" : " ") + std::string(feature[1]);
            break;
        }
    }
    return names;
}

}  // namespace

// Example: EAX 0x000906EA gives base family 6, so the extended model 9 is folded in: 14 + (9 << 4)
// = 158, giving "Family 6 Model 158 Stepping 10". For EAX 0x00A20F10 the base family is 15, so the
// extended family 10 is added: "Family 25 Model 33 Stepping 0".
std::string x86SignatureText(unsigned eax) {
    const unsigned baseFamily = (eax >> 8) & 0xF;
    const unsigned baseModel = (eax >> 4) & 0xF;
    const unsigned family = baseFamily == 0xF ? baseFamily + ((eax >> 20) & 0xFF) : baseFamily;
    const bool extendedModel = baseFamily == 0x6 || baseFamily == 0xF;
    const unsigned model = extendedModel ? baseModel + (((eax >> 16) & 0xF) << 4) : baseModel;
    return "Family " + std::to_string(family) + " Model " + std::to_string(model) + " Stepping " +
           std::to_string(eax & 0xF);
}

std::string processorNameFromBrand(const std::string& brand) {
    // With no '@', find returns npos and the whole brand is kept.
    std::string text = brand.substr(0, brand.find('@'));
    for (const char* mark : {"(R)", "(r)", "(TM)", "(tm)"}) text = removeAll(text, mark);
    std::istringstream words(text);
    std::string word;
    std::string name;
    while (words >> word) {
        // Splitting on whitespace collapses the runs left by the removed marks and drops every
        // standalone "CPU" word.
        if (word != "CPU") name += (name.empty() ? "" : " ") + word;
    }
    return name;
}

// strtod skips the blank after '@' and leaves unit at the suffix. For example, "@ 3.20GHz" gives
// 3.2 * 1e9 = 3200000000. An unknown suffix scales by 0, and results of 1 THz or more return 0.
unsigned long long clockFromBrand(const std::string& brand) {
    const size_t at = brand.find('@');
    if (at == std::string::npos) return 0;
    char* unit = nullptr;
    const double value = std::strtod(brand.c_str() + at + 1, &unit);
    const std::string suffix = trimmed(unit);
    const double scale = suffix == "GHz" ? 1e9 : suffix == "MHz" ? 1e6 : 0;
    const double hertz = value * scale;
    return hertz > 0 && hertz < 1e12 ? static_cast<unsigned long long>(std::llround(hertz)) : 0;
}

// cpuinfoValue takes the first matching line, so the fields come from the first processor listed.
// Features are read before the implementer check, so they survive text that has no implementer
// line.
ArmIdentity parseArmCpuinfo(const std::string& cpuinfo) {
    ArmIdentity identity;
    std::string implementer, variant, part, revision, modelName, features;
    cpuinfoValue(cpuinfo, "Features", &features);
    identity.features = armFeatureNames(features);
    if (!cpuinfoValue(cpuinfo, "CPU implementer", &implementer)) return identity;
    cpuinfoValue(cpuinfo, "CPU variant", &variant);
    cpuinfoValue(cpuinfo, "CPU part", &part);
    cpuinfoValue(cpuinfo, "CPU revision", &revision);
    // An unknown implementer keeps its raw text as the vendor, e.g. "0x99".
    const char* vendor = lookupName(kArmImplementers, parseCode(implementer));
    identity.vendorString = vendor != nullptr ? vendor : implementer;
    identity.id = "Implementer " + implementer + " Variant " + variant + " Part " + part +
                  " Revision " + revision;
    // The part table lists only ARM's own parts, so other implementers, even known ones, get "Part
    // <code>" such as "Part 0x0a1".
    const char* partName = vendor != nullptr && parseCode(implementer) == 0x41
                               ? lookupName(kArmParts, parseCode(part))
                               : nullptr;
    identity.name = partName != nullptr ? partName : "Part " + part;
    identity.brand = cpuinfoValue(cpuinfo, "model name", &modelName)
                         ? modelName
                         : identity.vendorString + " " + identity.name;
    return identity;
}

}  // namespace zephyrant
