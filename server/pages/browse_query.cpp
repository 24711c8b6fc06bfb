// Parameters of the result browser's lists, searches and comparisons: parsing with clear
// refusals, bounds, and the query text of links back to them.
#include "server/pages/browse_query.h"

#include <algorithm>
#include <climits>

#include "server/pages/html.h"
#include "server/store/result_store.h"

namespace zephyrant {
namespace {

// The first value of `name`; empty when absent.
std::string value(const QueryParams& params, const std::string& name) {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

// Digits only, at most `maximum`.
bool parseBounded(const std::string& text, long long minimum, long long maximum,
                  long long* number) {
    // At most 18 digits, so the value cannot overflow a long long before the range check.
    if (text.empty() || text.size() > 18) return false;
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    // The value is written only on success, so a refused text leaves `*number` as it was.
    if (n < minimum || n > maximum) return false;
    *number = n;
    return true;
}

// Returns false so that callers can refuse with `return fail(...)`, and the message is set only
// when `error` is non-null.
bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// Checks run in order: length, then control characters (tab included), then `storableText`. The
// first one that fails names the parameter in its message.
bool readText(const QueryParams& params, const char* name, std::string* text, std::string* error) {
    *text = value(params, name);
    if (text->size() > kMaxFilterText)
        return fail(error, std::string(name) + " is longer than " +
                               std::to_string(kMaxFilterText) + " characters");
    for (unsigned char c : *text)
        if (c < 0x20 || c == 0x7f) return fail(error, std::string(name) + " holds a control character");
    if (!storableText(*text, kMaxFilterText)) return fail(error, std::string(name) + " is not UTF-8 text");
    return true;
}

// An absent or empty value leaves -1, the "not given" score, while "500" gives 500. A given value
// must lie in 0..INT_MAX.
bool readScore(const QueryParams& params, const char* name, int* score, std::string* error) {
    const std::string text = value(params, name);
    long long n = -1;
    if (!text.empty() && !parseBounded(text, 0, INT_MAX, &n))
        return fail(error, std::string(name) + " must be a whole number from 0 to " +
                               std::to_string(INT_MAX));
    *score = static_cast<int>(n);
    return true;
}

// Splits on commas; blanks around numbers are allowed (people type "1, 2").
bool addIds(const std::string& list, std::vector<int>* ids, std::string* error) {
    size_t start = 0;
    // `<=` makes a trailing comma yield one empty item, which `parseResultId` refuses, so "1,2,"
    // fails, as does an empty list.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string item = list.substr(start, end - start);
        // Only spaces are trimmed. An item of spaces alone becomes empty and is then refused.
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        int id = 0;
        if (!parseResultId(item, &id))
            return fail(error, "ids must be result numbers separated by commas");
        // The duplicate test comes before the count test, so a repeated ninth id is reported as
        // "given twice".
        if (std::find(ids->begin(), ids->end(), id) != ids->end())
            return fail(error, "result " + std::to_string(id) + " is given twice");
        if (static_cast<int>(ids->size()) == kMaxCompared)
            return fail(error, "at most " + std::to_string(kMaxCompared) + " results can be compared");
        ids->push_back(id);
        start = end + 1;
    }
    return true;
}

}  // namespace

bool parseResultId(const std::string& text, int* id) {
    long long n = 0;
    // INT_MAX has 10 digits, so longer texts are refused. Leading zeros are accepted within that
    // length ("0007" gives 7).
    if (text.size() > 10 || !parseBounded(text, 1, INT_MAX, &n)) return false;
    *id = static_cast<int>(n);
    return true;
}

bool parseSearchQuery(const QueryParams& params, int defaultPageSize, int maxPageSize,
                      SearchQuery* query, std::string* error) {
    // The query is built locally and copied out only after every check passes, so `*query` is
    // untouched on failure.
    SearchQuery q;
    q.pageSize = defaultPageSize;
    if (!readText(params, "processor", &q.filter.processor, error) ||
        !readText(params, "platform", &q.filter.platform, error) ||
        !readText(params, "os", &q.filter.os, error) ||
        !readText(params, "version", &q.filter.version, error) ||
        !readScore(params, "min_score", &q.filter.minScore, error) ||
        !readScore(params, "max_score", &q.filter.maxScore, error))
        return false;
    if (q.filter.minScore >= 0 && q.filter.maxScore >= 0 && q.filter.minScore > q.filter.maxScore)
        return fail(error, "min_score is greater than max_score");
    // `parseResultId` writes straight into the filter: before sets olderThan and after sets
    // newerThan.
    for (const auto& key : {std::make_pair("before", &q.filter.olderThan),
                            std::make_pair("after", &q.filter.newerThan)}) {
        const std::string text = value(params, key.first);
        if (!text.empty() && !parseResultId(text, key.second))
            return fail(error, std::string(key.first) + " must be a result number");
    }
    if (q.filter.olderThan > 0 && q.filter.newerThan > 0)
        return fail(error, "give before or after, not both");
    const std::string page = value(params, "page");
    if (!page.empty() && !parseBounded(page, 1, kMaxPageNumber, &q.page))
        return fail(error, "page must be a whole number from 1 to " + std::to_string(kMaxPageNumber));
    const std::string size = value(params, "per_page");
    long long n = 0;
    if (!size.empty()) {
        if (!parseBounded(size, 1, maxPageSize, &n))
            return fail(error, "per_page must be a whole number from 1 to " + std::to_string(maxPageSize));
        q.pageSize = static_cast<int>(n);
    }
    *query = q;
    return true;
}

bool parseCompareIds(const QueryParams& params, std::vector<int>* ids, std::string* error) {
    // `std::multimap` iterates keys in sorted order and equal keys in insertion order. So every
    // `id` value comes before every `ids` value, and the eight-result limit counts across both.
    ids->clear();
    for (const auto& param : params) {
        if (param.first != "ids" && param.first != "id") continue;
        // An empty `id` value is not skipped and fails as a bad number.
        if (param.first == "ids" && param.second.empty()) continue;  // an empty form field
        if (!addIds(param.second, ids, error)) return false;
    }
    if (static_cast<int>(ids->size()) < kMinCompared)
        return fail(error, "give " + std::to_string(kMinCompared) + " to " +
                               std::to_string(kMaxCompared) + " result numbers, as ids=1,2,3");
    return true;
}

std::string searchQueryText(const SearchQuery& query, long long page, int defaultPageSize) {
    // A plain page number with no key.
    PagePosition at;
    at.page = page;
    return searchQueryText(query, at, defaultPageSize);
}

// Parameters are written in a fixed order, so one selection always yields one address. For
// example, processor "x" at page 2 with the default size gives "processor=x&page=2". The filter's
// own olderThan and newerThan are not written; only the position's key is.
std::string searchQueryText(const SearchQuery& query, const PagePosition& at, int defaultPageSize) {
    const long long page = at.page;
    std::string text;
    auto add = [&text](const char* name, const std::string& v) {
        if (v.empty()) return;
        text += (text.empty() ? "" : "&") + std::string(name) + "=" + encodeQueryValue(v);
    };
    const ResultFilter& f = query.filter;
    add("processor", f.processor);
    add("platform", f.platform);
    add("os", f.os);
    add("version", f.version);
    add("min_score", f.minScore >= 0 ? std::to_string(f.minScore) : std::string());
    add("max_score", f.maxScore >= 0 ? std::to_string(f.maxScore) : std::string());
    add("per_page", query.pageSize != defaultPageSize ? std::to_string(query.pageSize) : std::string());
    add("page", page > 1 ? std::to_string(page) : std::string());
    add("before", at.before > 0 ? std::to_string(at.before) : std::string());
    add("after", at.after > 0 ? std::to_string(at.after) : std::string());
    return text;
}

PageNeighbours pageNeighbours(const SearchQuery& query, const ResultPage& page) {
    PageNeighbours n;
    const ResultFilter& f = query.filter;
    // For example, 120 results at 50 per page give 3 pages, so page 3 has a newer link but no
    // older one.
    n.numbered = page.totalExact && f.olderThan == 0 && f.newerThan == 0;
    if (n.numbered) {
        n.hasNewer = query.page > 1;
        n.hasOlder = query.page < pageCount(page.total, query.pageSize);
        n.newer.page = query.page - 1;
        n.older.page = query.page + 1;
        return n;
    }
    // Going newer, `more` says whether newer results remain; going older, whether older do.
    // A key always has the results on its far side (results are never removed).
    n.hasNewer = f.newerThan > 0 ? page.more : f.olderThan > 0 || query.page > 1;
    n.hasOlder = f.newerThan > 0 || page.more;
    if (!page.results.empty()) {
        // The newer link continues past the first shown result and the older link past the last.
        n.newer.after = page.results.front().id;
        n.older.before = page.results.back().id;
    } else {
        // The newer position keeps its defaults (page 1, no key), so it leads to the newest page.
        n.hasNewer = f.olderThan > 0 || query.page > 1;  // past the end: back to the newest
        n.hasOlder = f.newerThan > 0;
        // After 40 with nothing shown gives before=41, which lists result 40 and below.
        n.older.before = f.newerThan + 1;
    }
    return n;
}

std::string resultCountText(const ResultPage& page) {
    if (!page.totalExact) {
        std::string bound = std::to_string(kCountBound);
        // Commas go in every three digits from the right, so 1234567 gets commas at 4 and then at
        // 1, giving "1,234,567".
        for (int at = static_cast<int>(bound.size()) - 3; at > 0; at -= 3) bound.insert(at, ",");
        return "more than " + bound + " results";
    }
    return std::to_string(page.total) + (page.total == 1 ? " result" : " results");
}

long long pageCount(long long total, int pageSize) {
    // Ceiling division, with no results still giving one page. For example, 101 results at 50 per
    // page give 3. `pageSize` must be positive.
    return total <= 0 ? 1 : (total + pageSize - 1) / pageSize;
}

}  // namespace zephyrant
