// The Solaris facilities the probe uses (kstat, sysinfo, sysconf, uname), as an interface: the
// real calls on Solaris, an in-memory chain in tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zephyrant {

// One kernel statistic of a chain.
class Kstat {
public:
    virtual ~Kstat() = default;
    virtual std::string module() const = 0;
    // kstat_read: fills the named statistics; false on failure.
    virtual bool read() = 0;
    // kstat_data_lookup of a string (or character) statistic; false when absent or of another kind.
    virtual bool lookup_string(const std::string& name, std::string* value) const = 0;
    // kstat_data_lookup of an integer statistic; false when absent or of another kind.
    virtual bool lookup_integer(const std::string& name, long long* value) const = 0;
};

// An open kstat handle (kstat_open); destroying it closes the handle.
class KstatHandle {
public:
    virtual ~KstatHandle() = default;
    // The whole chain in order; the handle owns the kstats.
    virtual std::vector<Kstat*> chain() = 0;
    // kstat_lookup: the first kstat of module with that instance (-1: any) and name ("": any).
    virtual Kstat* lookup(const std::string& module, int instance, const std::string& name) = 0;
};

struct UnameText {
    std::string sysname;
    std::string release;
    std::string machine;
};

class SolarisPlatform {
public:
    virtual ~SolarisPlatform() = default;
    // A new handle, or null when kstat_open fails.
    virtual std::unique_ptr<KstatHandle> kstat_open() = 0;
    // sysinfo(SI_PLATFORM); false on failure.
    virtual bool platform_name(std::string* name) = 0;
    // sysconf(_SC_PAGESIZE) and sysconf(_SC_PHYS_PAGES); -1 on failure.
    virtual long long page_size() = 0;
    virtual long long physical_pages() = 0;
    virtual bool uname(UnameText* info) = 0;
};

// The real facilities (Solaris builds only).
std::unique_ptr<SolarisPlatform> makeSolarisPlatform();

}  // namespace zephyrant
