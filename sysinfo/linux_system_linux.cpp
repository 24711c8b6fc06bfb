// Answers of the Linux probe, and the Linux probe factory.
#include "sysinfo/linux_system.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <sstream>

#include "framework/instruction_set.h"
#include "sysinfo/linux_files.h"

namespace zephyrant {

namespace {

// Returned by every answer below that comes out empty, so callers never see an empty string from
// this probe.
const char kNotAvailable[] = "N/A";

// a and b separated by a space, leaving out empty parts.
std::string joined(const std::string& a, const std::string& b) {
    // When either part is empty the other is returned alone, so no stray space appears: joined("",
    // "6.1.0") gives "6.1.0", and two empty parts give "".
    if (a.empty() || b.empty()) return a + b;
    return a + " " + b;
}

std::string orNotAvailable(const std::string& text) { return text.empty() ? kNotAvailable : text; }

// sysconf returns -1 when a value is unavailable, so a non-positive count or page size gives 0 and
// the caller moves on to its next source.
unsigned long long sysconfProduct(int pagesName) {
    const long pages = sysconf(pagesName);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize);
}

}  // namespace

// The Processor record is built in the base initializer from the same FileReader the probe keeps,
// so probe answers and record fields come from the same /proc and /sys.
LinuxSystem::LinuxSystem(const FileReader& files, const SMBIOS* smbios)
    : BaseSystem(Processor(files)), files(files), smbios(smbios) {}

std::string LinuxSystem::dmi(const std::string& name) const {
    return readTrimmed(files, "/sys/class/dmi/id/" + name);
}

std::string LinuxSystem::deviceTreeModel() const {
    std::string model = readTrimmed(files, "/proc/device-tree/model");
    // readTrimmed strips only leading and trailing NULs, so this cuts off anything after a NUL
    // inside the text; with no NUL, find gives npos and the whole string is kept.
    return model.substr(0, model.find('\0'));
}

std::string LinuxSystem::kernelText() const {
    // ostype and osrelease give e.g. "Linux 6.1.0"; uname is used only when both files are
    // unreadable or empty.
    const std::string kernel =
        joined(readTrimmed(files, "/proc/sys/kernel/ostype"), readTrimmed(files, "/proc/sys/kernel/osrelease"));
    if (!kernel.empty()) return kernel;
    struct utsname names;
    return ::uname(&names) == 0 ? joined(names.sysname, names.release) : "";
}

std::string LinuxSystem::os() {
    std::string text;
    std::string distribution;
    if (files.read("/etc/os-release", &text) || files.read("/usr/lib/os-release", &text)) {
        osReleaseValue(text, "PRETTY_NAME", &distribution);
    }
    const std::string kernel = kernelText();
    // With only one of the two known, that one is returned alone; with neither, "N/A".
    if (distribution.empty() || kernel.empty()) return orNotAvailable(distribution + kernel);
    return distribution + ", " + kernel;
}

std::string LinuxSystem::model() {
    const std::string product = joined(dmi("sys_vendor"), dmi("product_name"));
    // DMI vendor and product come first; the device-tree model is used only when both DMI files
    // give nothing.
    return orNotAvailable(!product.empty() ? product : deviceTreeModel());
}

std::string LinuxSystem::motherboard() {
    std::string board = joined(dmi("board_vendor"), dmi("board_name"));
    // The SMBIOS table is consulted only when the sysfs DMI board files are both empty.
    if (board.empty() && smbios != nullptr) board = joined(smbios->boardManufacturer, smbios->boardProduct);
    return orNotAvailable(!board.empty() ? board : deviceTreeModel());
}

std::string LinuxSystem::bios() {
    // Unlike motherboard(), the SMBIOS table takes precedence here and the sysfs DMI files are the
    // fallback.
    const std::string fromTable = smbios != nullptr ? joined(smbios->biosVendor, smbios->biosVersion) : "";
    return orNotAvailable(!fromTable.empty() ? fromTable : joined(dmi("bios_vendor"), dmi("bios_version")));
}

std::string LinuxSystem::system_load() {
    std::istringstream fields(readTrimmed(files, "/proc/loadavg"));
    std::string one, five, fifteen;
    // loadavg text such as "0.52 0.41 0.30 1/523 4211" gives "0.52 0.41 0.30"; an unreadable file
    // or fewer than three fields gives "N/A".
    if (!(fields >> one >> five >> fifteen)) return kNotAvailable;
    return one + " " + five + " " + fifteen;
}

std::string LinuxSystem::cpu_features() {
    const std::string features = get_processor_features(files);
    return features.empty() ? BaseSystem::cpu_features() : features;
}

unsigned long long LinuxSystem::bus_frequency() {
    // The table holds MHz: an external clock of 100 gives 100000000 Hz; 0 without a table.
    return smbios != nullptr ? smbios->processorExternalClock * 1000000ULL : 0;
}

bool LinuxSystem::meminfo(const std::string& key, unsigned long long* bytes) const {
    std::string text;
    // Reads /proc/meminfo again on every call; false when the file is unreadable or the key is
    // missing.
    return files.read("/proc/meminfo", &text) && meminfoBytes(text, key, bytes);
}

unsigned long long LinuxSystem::memory_size() {
    unsigned long long bytes = 0;
    // Fallback order: MemTotal, then physical pages times page size, then the base class answer.
    if (meminfo("MemTotal", &bytes)) return bytes;
    bytes = sysconfProduct(_SC_PHYS_PAGES);
    return bytes != 0 ? bytes : BaseSystem::memory_size();
}

// Available memory counts what the kernel would give up (page cache), not only the free pages.
unsigned long long LinuxSystem::memory_free() {
    unsigned long long bytes = 0;
    // MemFree is read only when MemAvailable is absent.
    if (meminfo("MemAvailable", &bytes) || meminfo("MemFree", &bytes)) return bytes;
    bytes = sysconfProduct(_SC_AVPHYS_PAGES);
    return bytes != 0 ? bytes : BaseSystem::memory_free();
}

std::string LinuxSystem::memory_type() {
    return orNotAvailable(smbios != nullptr ? installedMemoryType(*smbios) : "");
}

// A flag, 1 when any instruction set other than kNone is available, else 0.
unsigned long long LinuxSystem::simd() { return bestInstructionSet() != InstructionSet::kNone ? 1 : 0; }

// The SMBIOS record passed in is the process-wide one from fetch_smbios and may be null.
BaseSystem* system_factory() { return new LinuxSystem(systemFileReader(), fetch_smbios()); }

}  // namespace zephyrant
