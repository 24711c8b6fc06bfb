// An in-memory kstat chain and Solaris facilities for testing the Solaris probe anywhere.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sysinfo/solaris_platform.h"

namespace zephyrant {

// One kstat record: module, instance and name identify it for FakeKstatHandle::lookup, and the two
// maps hold its named statistics.
struct FakeKstatData {
    std::string module;
    int instance = 0;
    std::string name;
    std::map<std::string, std::string> strings;
    std::map<std::string, long long> integers;
};

// Statistics are visible only after read(), as with kstat_read.
class FakeKstat : public Kstat {
public:
    // Keeps a reference to the data rather than a copy, so the FakeKstatData it was built from, an
    // element of FakeSolarisState::chain, must stay in place while a handle is open.
    explicit FakeKstat(const FakeKstatData& data, int* reads) : data(data), reads(reads) {}
    std::string module() const override { return data.module; }
    // Every read adds to the counter shared by all kstats of the state, so a test can check how
    // many reads the probe made.
    bool read() override {
        ++*reads;
        isRead = true;
        return true;
    }
    // Fails before read() even when the name exists, so a probe that skips read() finds no values.
    bool lookup_string(const std::string& name, std::string* value) const override {
        auto found = data.strings.find(name);
        if (!isRead || found == data.strings.end()) return false;
        *value = found->second;
        return true;
    }
    bool lookup_integer(const std::string& name, long long* value) const override {
        auto found = data.integers.find(name);
        if (!isRead || found == data.integers.end()) return false;
        *value = found->second;
        return true;
    }
    const FakeKstatData& data;

private:
    int* reads;
    bool isRead = false;
};

class FakeKstatHandle : public KstatHandle {
public:
    // Makes one FakeKstat per entry, in chain order, all counting reads into the same integer.
    FakeKstatHandle(const std::vector<FakeKstatData>& chainData, int* reads) {
        for (const FakeKstatData& data : chainData) kstats.emplace_back(new FakeKstat(data, reads));
    }
    std::vector<Kstat*> chain() override {
        std::vector<Kstat*> all;
        for (auto& kstat : kstats) all.push_back(kstat.get());
        return all;
    }
    // Returns the first match in chain order; an instance of -1 or an empty name matches any
    // value, so lookup("m", -1, "") returns the first kstat of module m.
    Kstat* lookup(const std::string& module, int instance, const std::string& name) override {
        for (auto& kstat : kstats) {
            const FakeKstatData& d = kstat->data;
            if (d.module == module && (instance == -1 || d.instance == instance) && (name.empty() || d.name == name)) {
                return kstat.get();
            }
        }
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<FakeKstat>> kstats;
};

// Shared state, so a test keeps seeing it after the probe has taken the platform.
struct FakeSolarisState {
    // Set this to false to make kstat_open return null without counting an open.
    bool kstatOpens = true;
    std::vector<FakeKstatData> chain;
    int opens = 0;
    int reads = 0;
    bool hasPlatformName = true;
    std::string platformName = "SUNW,Sun-Fire-T200";
    long long pageSize = 8192;
    // With the default page size, this gives 8192 × 1048576 bytes, which is 8 GiB of memory.
    long long physicalPages = 1048576;
    bool hasUname = true;
    UnameText uname = {"SunOS", "5.10", "sun4v"};
};

class FakeSolarisPlatform : public SolarisPlatform {
public:
    explicit FakeSolarisPlatform(FakeSolarisState* state) : state(state) {}
    // Each open builds a new handle from the chain as it is at that moment, so kstats read on one
    // handle still show as unread on the next.
    std::unique_ptr<KstatHandle> kstat_open() override {
        if (!state->kstatOpens) return nullptr;
        ++state->opens;
        return std::unique_ptr<KstatHandle>(new FakeKstatHandle(state->chain, &state->reads));
    }
    // The name is written even when hasPlatformName is false; only the return value tells the
    // caller whether it is valid.
    bool platform_name(std::string* name) override {
        *name = state->platformName;
        return state->hasPlatformName;
    }
    long long page_size() override { return state->pageSize; }
    long long physical_pages() override { return state->physicalPages; }
    bool uname(UnameText* info) override {
        *info = state->uname;
        return state->hasUname;
    }

private:
    FakeSolarisState* state;
};

}  // namespace zephyrant
