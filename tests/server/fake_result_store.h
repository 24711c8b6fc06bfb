// An in-memory ResultStore for tests of the pages and the API: no database, same contract.
#pragma once

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <set>

#include "server/store/result_store.h"

namespace zephyrant {
namespace testkit {

// One mutex guards every container. Ids are 1-based positions in `results`, and `documents` is a
// parallel vector at the same index.
class FakeResultStore : public ResultStore {
public:
    // While set, every call fails as an unreachable database's would.
    std::atomic<bool> down{false};
    // The flag is reported, not the outcome of any earlier call. It is atomic because tests set it
    // while server threads read it.
    bool lastLookupFailed() const override { return down; }

    // A result with `summary`, created at `created`, optionally claimed; returns its id.
    int add(const DocumentSummary& summary, long long created = 1700000000,
            const std::string& profile = std::string()) {
        // The lock is taken even though `down` is ignored here, so tests can seed data while the
        // store is down. Ids run 1, 2, 3 in insertion order, and the claim key is always 1000 +
        // id, which the tests use as the right key.
        std::lock_guard<std::mutex> hold(lock);
        StoredResult result;
        result.id = static_cast<int>(results.size()) + 1;
        result.key = 1000 + result.id;
        result.created = created;
        result.profile = profile;
        result.summary = summary;
        results.push_back(result);
        // An empty placeholder keeps `documents` the same length as `results`.
        documents.push_back(std::string());
        // A non-empty profile gets a placeholder hash, so later claims see that profile as already
        // existing.
        if (!profile.empty()) hashes.emplace(profile, "$fake$");
        return result.id;
    }

    // `add` takes and releases the lock and assigns the default key. The second lock then
    // overwrites that key with the caller's and stores the document. The error string is never
    // written.
    bool addResult(const std::string& document, const DocumentSummary& summary, int key, int* id,
                   std::string*) override {
        if (down) return false;
        *id = add(summary);
        std::lock_guard<std::mutex> hold(lock);
        results.back().key = key;
        documents.back() = document;
        return true;
    }
    bool findResult(int id, StoredResult* result) override {
        if (down) return false;
        std::lock_guard<std::mutex> hold(lock);
        // Out-of-range ids, including 0 and negatives, fail just as unknown ids would.
        if (id < 1 || id > static_cast<int>(results.size())) return false;
        *result = results[id - 1];
        return true;
    }
    bool findClaimInfo(int id, int* key, std::string* profile) override {
        StoredResult result;
        // This goes through `findResult`, so it follows the same rules for a down store and for
        // the id range.
        if (!findResult(id, &result)) return false;
        *key = result.key;
        *profile = result.profile;
        return true;
    }
    bool findDocument(int id, std::string* document) override {
        if (down) return false;
        std::lock_guard<std::mutex> hold(lock);
        if (id < 1 || id > static_cast<int>(results.size())) return false;
        *document = documents[id - 1];
        return true;
    }
    bool search(const ResultFilter& filter, long long offset, int limit, ResultPage* page,
                std::string* error) override {
        if (down) return false;
        // Bad paging is refused before any result is read. The limit must be 1 to 1000 and the
        // offset non-negative.
        if (limit < 1 || limit > 1000 || offset < 0) {
            if (error) *error = "bad page";
            return false;
        }
        std::lock_guard<std::mutex> hold(lock);
        std::vector<ResultListing> all;  // newest first, without the id bounds
        // Walking `results` backwards lists the matches newest first, which is descending id.
        for (auto it = results.rbegin(); it != results.rend(); ++it)
            if (matches(filter, listing(*it))) all.push_back(listing(*it));
        // The total is capped at kCountBound + 1. Once more than kCountBound results match, the
        // total shows that cap and totalExact turns false.
        page->total = std::min<long long>(static_cast<long long>(all.size()), kCountBound + 1);
        page->totalExact = static_cast<long long>(all.size()) <= kCountBound;
        std::vector<ResultListing> window;  // in the direction of travel
        // For newerThan, `all` is walked oldest first, so the page starts at the results just
        // above the bound. Example: ids 1 to 5, newerThan 2, limit 2 gives the window 3, 4, 5 and
        // the page 3, 4, which the reverse below turns into 4, 3.
        if (filter.newerThan > 0) {
            for (auto it = all.rbegin(); it != all.rend(); ++it)
                if (it->id > filter.newerThan) window.push_back(*it);
        } else {
            for (const ResultListing& item : all)
                if (filter.olderThan <= 0 || item.id < filter.olderThan) window.push_back(item);
        }
        page->results.clear();
        for (size_t i = static_cast<size_t>(offset); i < window.size() && page->results.size() < static_cast<size_t>(limit); ++i)
            page->results.push_back(window[i]);
        // `more` is true when the window goes past this page. With the window 3, 4, 5, offset 0
        // and limit 2, that is 3 > 2, so it is true.
        page->more = window.size() > static_cast<size_t>(offset) + static_cast<size_t>(limit);
        // Turning newer-than pages back to newest first gives both directions the same order.
        if (filter.newerThan > 0) std::reverse(page->results.begin(), page->results.end());
        return true;
    }
    bool processorStanding(int id, int bins, ProcessorStanding* standing) override {
        if (down) return false;
        std::lock_guard<std::mutex> hold(lock);
        if (id < 1 || id > static_cast<int>(results.size()) || bins < 1) return false;
        // Results are grouped by exact equality of their processor text, which is metric code 6.
        const ResultListing own = listing(results[id - 1]);
        std::vector<int> scores;
        for (const StoredResult& r : results)
            if (listing(r).processor == own.processor) scores.push_back(r.summary.score);
        ProcessorStanding s;
        s.count = static_cast<long long>(scores.size());
        // The rank counts only strictly higher scores, so tied results share a rank. Example:
        // scores 90, 80 and 80 give both 80s rank 2.
        s.rank = 1 + std::count_if(scores.begin(), scores.end(), [&](int v) { return v > own.score; });
        // `scores` always includes the result's own score, so min and max never see an empty
        // range.
        s.minScore = *std::min_element(scores.begin(), scores.end());
        s.maxScore = *std::max_element(scores.begin(), scores.end());
        s.histogram.assign(bins, 0);
        for (int v : scores) ++s.histogram[bin(v, s, bins)];
        s.resultBin = bin(own.score, s, bins);
        *standing = s;
        return true;
    }
    bool findProfileHash(const std::string& profile, std::string* passwordHash) override {
        if (down) return false;
        std::lock_guard<std::mutex> hold(lock);
        auto it = hashes.find(profile);
        if (it == hashes.end()) return false;
        *passwordHash = it->second;
        return true;
    }
    // `claim` ignores `down`. The checks run in this order: the id, the key, an existing claimant,
    // and then whether the caller's view of the profile still holds.
    ClaimOutcome claim(int id, int key, const std::string& profile, const std::string& knownHash,
                       const std::string& newHash) override {
        std::lock_guard<std::mutex> hold(lock);
        if (id < 1 || id > static_cast<int>(results.size())) return ClaimOutcome::kUnknownResult;
        StoredResult& r = results[id - 1];
        if (r.key != key) return ClaimOutcome::kWrongKey;
        if (!r.profile.empty()) return ClaimOutcome::kAlreadyClaimed;
        auto it = hashes.find(profile);
        // The caller's knownHash must be empty exactly when the profile is unknown. When the
        // profile is known, it must equal the stored hash. Otherwise the profile changed since the
        // caller looked.
        if ((it == hashes.end()) != knownHash.empty() || (it != hashes.end() && it->second != knownHash))
            return ClaimOutcome::kProfileChanged;
        // Only a new profile stores newHash. An existing profile keeps its hash.
        if (it == hashes.end()) hashes.emplace(profile, newHash);
        r.profile = profile;
        return ClaimOutcome::kClaimed;
    }
    long long resultCount() override {
        std::lock_guard<std::mutex> hold(lock);
        return static_cast<long long>(results.size());
    }
    bool countAttempts(const std::vector<std::string>& names, long long amount, int windowSeconds,
                       long long now, std::vector<long long>* totals) override {
        // Empty lists, too many names and duplicate names are refused, so each name adds `amount`
        // exactly once per call.
        if (down || names.empty() || names.size() > kMaxAttemptNames ||
            std::set<std::string>(names.begin(), names.end()).size() != names.size())
            return false;
        std::lock_guard<std::mutex> hold(lock);
        totals->clear();
        for (const std::string& name : names) {
            Window& window = windows[name];
            // Windows are fixed, not sliding. Example: windowSeconds 3600 at now 100 gives a
            // window ending at 3700. A call at 3700 or later starts a new window at zero.
            if (window.ends <= now) window = Window{now + windowSeconds, 0};
            window.amount += amount;
            // The totals follow the order of `names`.
            totals->push_back(window.amount);
        }
        return true;
    }
    bool attemptCounts(const std::vector<std::string>& names, long long now,
                       std::vector<long long>* counts) override {
        // This reads without creating windows, and it does not check for duplicate names.
        if (down || names.empty() || names.size() > kMaxAttemptNames) return false;
        std::lock_guard<std::mutex> hold(lock);
        counts->clear();
        for (const std::string& name : names) {
            auto it = windows.find(name);
            // A window that has expired, or was never opened, reads as 0.
            counts->push_back(it != windows.end() && it->second.ends > now ? it->second.amount : 0);
        }
        return true;
    }

private:
    struct Window {
        long long ends = 0;
        long long amount = 0;
    };

    // The first metric with the code gives the value. A missing code gives an empty string.
    static std::string metric(const DocumentSummary& s, int id) {
        for (const MetricSummary& m : s.metrics)
            if (m.id == id) return m.value;
        return std::string();
    }
    static ResultListing listing(const StoredResult& r) {
        ResultListing item;
        item.id = r.id;
        item.score = r.summary.score;
        item.created = r.created;
        item.version = r.summary.version;
        // Codes 6, 1 and 3 supply the processor, platform and OS that searches and standings
        // compare.
        item.processor = metric(r.summary, 6);
        item.platform = metric(r.summary, 1);
        item.os = metric(r.summary, 3);
        item.profile = r.profile;
        return item;
    }
    static std::string lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    static bool contains(const std::string& text, const std::string& part) {
        // Matching is a case-insensitive substring test, and an empty part matches everything.
        return part.empty() || lower(text).find(lower(part)) != std::string::npos;
    }
    static bool matches(const ResultFilter& f, const ResultListing& item) {
        // With processorExact set, an empty processor matches everything and anything else must
        // match the whole text. Negative score bounds are turned off.
        const bool processor = f.processorExact ? f.processor.empty() || item.processor == f.processor
                                                : contains(item.processor, f.processor);
        return processor && contains(item.platform, f.platform) &&
               contains(item.os, f.os) && contains(item.version, f.version) &&
               (f.profile.empty() || item.profile == f.profile) &&
               (f.minScore < 0 || item.score >= f.minScore) &&
               (f.maxScore < 0 || item.score <= f.maxScore);
    }
    // When all scores are equal, they all fall in bin 0. Otherwise the bin is (score - min) * bins
    // / (max - min + 1). Example: min 100, max 199 and 10 bins put 150 in bin 5 and 199 in bin 9.
    static int bin(int score, const ProcessorStanding& s, int bins) {
        if (s.maxScore == s.minScore) return 0;
        // The long long cast keeps the product from overflowing int.
        const long long b = static_cast<long long>(score - s.minScore) * bins / (s.maxScore - s.minScore + 1LL);
        return static_cast<int>(std::min<long long>(b, bins - 1));
    }

    std::mutex lock;
    std::vector<StoredResult> results;
    std::vector<std::string> documents;
    std::map<std::string, std::string> hashes;
    std::map<std::string, Window> windows;
};

}  // namespace testkit
}  // namespace zephyrant
