// The real Solaris facilities behind the probe's platform layer, and the Solaris probe factory.
#include <kstat.h>
#include <sys/systeminfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstring>

#include "sysinfo/solaris_platform.h"
#include "sysinfo/solaris_system.h"

namespace zephyrant {

namespace {

// Wraps one kstat_t of an open chain together with the kstat_ctl_t it came from, since kstat_read
// needs both; the pointers stay valid only while the owning handle has not closed the chain.
class RealKstat : public Kstat {
public:
    RealKstat(kstat_ctl_t* control, kstat_t* kstat) : control(control), kstat(kstat) {}

    // Identity test on the raw pointer, which lets the handle map a kstat_lookup result back to
    // the wrapper it already holds.
    bool is(const kstat_t* other) const { return kstat == other; }
    std::string module() const override { return kstat->ks_module; }
    // A null buffer makes kstat_read fill the kstat's own ks_data, which find() then searches;
    // lookups before a successful read see no data.
    bool read() override { return kstat_read(control, kstat, nullptr) != -1; }

    bool lookup_string(const std::string& name, std::string* value) const override {
        const kstat_named_t* named = find(name);
        if (named == nullptr) return false;
        // A string statistic keeps its text behind a pointer that may be null; then the value
        // becomes "" and the lookup still reports failure.
        if (named->data_type == KSTAT_DATA_STRING) {
            const char* text = KSTAT_NAMED_STR_PTR(named);
            *value = text != nullptr ? text : "";
            return text != nullptr;
        }
        if (named->data_type != KSTAT_DATA_CHAR) return false;
        *value = std::string(named->value.c, strnlen(named->value.c, sizeof(named->value.c)));
        return true;
    }

    bool lookup_integer(const std::string& name, long long* value) const override {
        const kstat_named_t* named = find(name);
        if (named == nullptr) return false;
        switch (named->data_type) {
            // Signed and unsigned 32-bit values widen to long long without change.
            case KSTAT_DATA_INT32: *value = named->value.i32; return true;
            case KSTAT_DATA_UINT32: *value = named->value.ui32; return true;
            case KSTAT_DATA_INT64: *value = named->value.i64; return true;
            case KSTAT_DATA_UINT64: *value = static_cast<long long>(named->value.ui64); return true;
            default: return false;
        }
    }

private:
    const kstat_named_t* find(const std::string& name) const {
        // Only named kstats carry name/value pairs, and ks_data stays null until a read, so either
        // case finds nothing.
        if (kstat->ks_type != KSTAT_TYPE_NAMED || kstat->ks_data == nullptr) return nullptr;
        return static_cast<const kstat_named_t*>(kstat_data_lookup(kstat, const_cast<char*>(name.c_str())));
    }

    kstat_ctl_t* control;
    kstat_t* kstat;
};

class RealKstatHandle : public KstatHandle {
public:
    explicit RealKstatHandle(kstat_ctl_t* control) : control(control) {
        // The wrappers are built once from the chain as it is at open; the vector is not resized
        // afterwards, so the pointers that chain() and lookup() hand out stay valid until the
        // handle is destroyed.
        for (kstat_t* k = control->kc_chain; k != nullptr; k = k->ks_next) kstats.emplace_back(control, k);
    }
    // Closing frees every kstat_t the wrappers point to, so no Kstat* from this handle may be used
    // afterwards.
    ~RealKstatHandle() override { kstat_close(control); }

    std::vector<Kstat*> chain() override {
        std::vector<Kstat*> all;
        for (RealKstat& kstat : kstats) all.push_back(&kstat);
        return all;
    }

    Kstat* lookup(const std::string& module, int instance, const std::string& name) override {
        // An empty name becomes null, kstat_lookup's wildcard, matching the interface's "" for any
        // name.
        kstat_t* found = kstat_lookup(control, const_cast<char*>(module.c_str()), instance,
                                      name.empty() ? nullptr : const_cast<char*>(name.c_str()));
        // Linear scan for the wrapper of the found kstat; a null result matches no wrapper, so the
        // lookup yields null.
        for (RealKstat& kstat : kstats) {
            if (kstat.is(found)) return &kstat;
        }
        return nullptr;
    }

private:
    kstat_ctl_t* control;
    std::vector<RealKstat> kstats;
};

class RealSolarisPlatform : public SolarisPlatform {
public:
    std::unique_ptr<KstatHandle> kstat_open() override {
        kstat_ctl_t* control = ::kstat_open();
        // A failed kstat_open yields an empty pointer rather than a handle, which callers test
        // before use.
        return std::unique_ptr<KstatHandle>(control != nullptr ? new RealKstatHandle(control) : nullptr);
    }

    bool platform_name(std::string* name) override {
        // Zeroed so the buffer holds a terminated string for the copy below.
        char buffer[256] = {};
        if (sysinfo(SI_PLATFORM, buffer, sizeof(buffer)) < 0) return false;
        *name = buffer;
        return true;
    }

    // sysconf's -1 on failure passes through unchanged, as the interface promises.
    long long page_size() override { return sysconf(_SC_PAGESIZE); }
    long long physical_pages() override { return sysconf(_SC_PHYS_PAGES); }

    bool uname(UnameText* info) override {
        struct utsname names;
        if (::uname(&names) < 0) return false;
        info->sysname = names.sysname;
        info->release = names.release;
        info->machine = names.machine;
        return true;
    }
};

}  // namespace

std::unique_ptr<SolarisPlatform> makeSolarisPlatform() {
    return std::unique_ptr<SolarisPlatform>(new RealSolarisPlatform());
}

// The caller owns the returned probe; the Processor given is default-constructed.
BaseSystem* system_factory() { return new SolarisSystem(makeSolarisPlatform(), Processor()); }

}  // namespace zephyrant
