// The result browser's requests: lists, search, comparison, standing, JSON and CSV answers.
#include "server/browse.h"

#include "server/pages/browse_pages.h"
#include "server/pages/html.h"
#include "server/pages/pages.h"
#include "server/api/result_api.h"

namespace zephyrant {
namespace {

const char kHtml[] = "text/html; charset=utf-8";
const char kJson[] = "application/json; charset=utf-8";
const char kCsv[] = "text/csv; charset=utf-8";
const char kText[] = "text/plain; charset=utf-8";
// The number of histogram bins asked of processorStanding, for both the HTML standing and the JSON
// answer.
const int kStandingBins = 20;
// The largest number of results offered under "Compare with".
const int kCompareSuggestions = 3;

BrowseReply reply(int status, const char* type, const std::string& body) {
    BrowseReply r;
    r.status = status;
    r.contentType = type;
    r.body = body;
    return r;
}

BrowseReply htmlError(int status, const std::string& title, const std::string& message) {
    return reply(status, kHtml, messagePage(title, message));
}

// Adds the closing period to a parser's message; the JSON and CSV answers pass the message on
// without one.
BrowseReply badPage(const std::string& message) {
    return htmlError(400, "Bad request", message + ".");
}

BrowseReply unavailablePage() {
    return htmlError(503, "Service unavailable", "The results cannot be read just now; try again later.");
}

BrowseReply jsonError(int status, const std::string& message) {
    return reply(status, kJson, errorJson(message));
}

// Page numbers count from 1: page 3 with 20 per page reads 20 rows from offset 40.
bool runSearch(ResultStore& store, const SearchQuery& query, ResultPage* page) {
    return store.search(query.filter, (query.page - 1) * query.pageSize, query.pageSize, page, nullptr);
}

// The results of a comparison in the order asked; *missing names the first that is not stored.
bool loadCompared(ResultStore& store, const std::vector<int>& ids, std::vector<StoredResult>* results,
                  int* missing) {
    // Slots are made up front so each result lands at the index of its id. Duplicate ids are each
    // looked up and each get a slot of their own.
    results->assign(ids.size(), StoredResult());
    for (size_t i = 0; i < ids.size(); ++i) {
        // Stops at the first id not found, so *missing is set only when false is returned and
        // later ids are never read.
        if (!store.findResult(ids[i], &(*results)[i])) {
            *missing = ids[i];
            return false;
        }
    }
    return true;
}

std::string processorOf(const StoredResult& stored) {
    for (const MetricSummary& metric : stored.summary.metrics)
        if (metric.id == 6) return metric.value;
    return std::string();
}

}  // namespace

BrowseReply searchReply(ResultStore& store, const QueryParams& params) {
    SearchQuery query;
    std::string error;
    // A bad query gives a 400 page carrying the parser's reason; a failed read gives a 503.
    if (!parseSearchQuery(params, kDefaultPageSize, kMaxPageSize, &query, &error)) return badPage(error);
    ResultPage page;
    if (!runSearch(store, query, &page)) return unavailablePage();
    return reply(200, kHtml, searchPage(query, page));
}

// The profile named by `params` and its paging into *query. False with the status (404: no
// such profile; 400: bad paging; 503: the store did not answer) and its reason.
bool profileQuery(ResultStore& store, const QueryParams& params, int defaultSize, int maxSize,
                  SearchQuery* query, int* status, std::string* error) {
    auto name = params.find("name");
    std::string hash;
    // A name no profile can have is not looked for (engines differ on text they cannot hold).
    if (name == params.end() || !storableText(name->second, kMaxProfileNameBytes) ||
        !store.findProfileHash(name->second, &hash)) {
        // After a failed lookup, lastLookupFailed tells a store that did not answer (503) from a
        // name that has no profile (404).
        const bool unavailable = store.lastLookupFailed();
        *status = unavailable ? 503 : 404;
        *error = unavailable ? "the results cannot be read just now" : "there is no profile of this name";
        return false;
    }
    QueryParams paging;  // a profile's list pages; it does not filter further
    // Only the paging keys are copied, so any other filter in the request is ignored for a profile
    // list.
    for (const char* key : {"page", "per_page", "before", "after"})
        if (params.count(key)) paging.emplace(key, params.find(key)->second);
    *status = 400;
    // status was set to 400 beforehand so that a parsing failure reports it. The profile is added
    // only after parsing, because parsing fills *query.
    if (!parseSearchQuery(paging, defaultSize, maxSize, query, error)) return false;
    query->filter.profile = name->second;
    return true;
}

BrowseReply profileReply(ResultStore& store, const QueryParams& params) {
    SearchQuery query;
    std::string error;
    int status = 0;
    if (!profileQuery(store, params, kDefaultPageSize, kMaxPageSize, &query, &status, &error)) {
        if (status == 503) return unavailablePage();
        // Only 404 or 400 can arrive here. A 404 gets a fixed message and a 400 gets the parser's.
        return status == 404 ? htmlError(404, "Profile not found", "There is no profile of this name.")
                             : badPage(error);
    }
    ResultPage page;
    if (!runSearch(store, query, &page)) return unavailablePage();
    return reply(200, kHtml, profileListPage(query.filter.profile, query, page));
}

BrowseReply compareReply(ResultStore& store, const QueryParams& params) {
    std::vector<int> ids;
    std::string error;
    if (!parseCompareIds(params, &ids, &error)) return badPage(error);
    std::vector<StoredResult> results;
    int missing = 0;
    if (!loadCompared(store, ids, &results, &missing)) {
        if (store.lastLookupFailed()) return unavailablePage();
        // Names the first id in the list that is not stored.
        return htmlError(404, "Result not found", "There is no result " + std::to_string(missing) + ".");
    }
    return reply(200, kHtml, comparePage(results));
}

std::string standingHtml(ResultStore& store, const StoredResult& stored) {
    const std::string processor = processorOf(stored);
    // With no processor there is nothing to rank or compare against, so there is no standing and
    // there are no suggestions.
    if (processor.empty()) return standingSection(stored, nullptr, {});
    ProcessorStanding standing;
    // A failed ranking drops only the standing; the suggestions are still looked for.
    const bool ranked = store.processorStanding(stored.id, kStandingBins, &standing);
    // "Compare with" offers the results of the same processor nearest before this one, newest
    // first, then the nearest after it: two reads of a few rows through the processor's index.
    ResultFilter filter;
    filter.processor = processor;
    filter.processorExact = true;
    filter.olderThan = stored.id;
    ResultPage page;
    std::vector<ResultListing> before;
    // The first read asks for up to kCompareSuggestions results older than this one. A failed read
    // leaves the list empty.
    if (store.search(filter, 0, kCompareSuggestions, &page, nullptr)) before = page.results;
    if (before.size() < static_cast<size_t>(kCompareSuggestions)) {
        // The older bound is cleared before the newer bound is set, so the second read looks only
        // after this result. It asks just for the places left, e.g. 2 when one older result was
        // found.
        filter.olderThan = 0;
        filter.newerThan = stored.id;
        const int wanted = kCompareSuggestions - static_cast<int>(before.size());
        // These rows are appended in the reverse of the order the store returns them.
        if (store.search(filter, 0, wanted, &page, nullptr))
            before.insert(before.end(), page.results.rbegin(), page.results.rend());
    }
    // Keeps at most kCompareSuggestions entries, whatever the two reads returned.
    if (before.size() > static_cast<size_t>(kCompareSuggestions)) before.resize(kCompareSuggestions);
    return standingSection(stored, ranked ? &standing : nullptr, before);
}

BrowseReply apiResultReply(ResultStore& store, const std::string& idText) {
    int id = 0;
    // A malformed id is answered with 400 before the store is asked.
    if (!parseResultId(idText, &id)) return jsonError(400, "the result number must be a whole number from 1 to 2147483647");
    StoredResult stored;
    if (!store.findResult(id, &stored)) {
        if (store.lastLookupFailed()) return jsonError(503, "the results cannot be read just now");
        return jsonError(404, "there is no result " + std::to_string(id));
    }
    ProcessorStanding standing;
    // A standing is sought only for a result that names a processor. Otherwise the answer has no
    // standing key.
    const bool ranked = !processorOf(stored).empty() &&
                        store.processorStanding(id, kStandingBins, &standing);
    return reply(200, kJson, resultJson(stored, ranked ? &standing : nullptr));
}

BrowseReply apiSearchReply(ResultStore& store, const QueryParams& params) {
    SearchQuery query;
    std::string error;
    if (!parseSearchQuery(params, kDefaultPageSize, kMaxPageSize, &query, &error))
        return jsonError(400, error);
    ResultPage page;
    if (!runSearch(store, query, &page)) return jsonError(503, "the results cannot be read just now");
    return reply(200, kJson, searchJson(query, page));
}

BrowseReply apiSearchCsvReply(ResultStore& store, const QueryParams& params) {
    SearchQuery query;
    std::string error;
    // kMaxCsvRows is both the default and the limit here, so a CSV request without per_page gets
    // the largest page.
    if (!parseSearchQuery(params, kMaxCsvRows, kMaxCsvRows, &query, &error))
        return reply(400, kText, error + "\n");
    ResultPage page;
    if (!runSearch(store, query, &page)) return reply(503, kText, "the results cannot be read just now\n");
    BrowseReply r = reply(200, kCsv, searchCsv(page));
    // attachmentName makes the answer a download under this name.
    r.attachmentName = "zephyrant-results.csv";
    return r;
}

BrowseReply apiResultCsvReply(ResultStore& store, const std::string& idText) {
    int id = 0;
    if (!parseResultId(idText, &id))
        return reply(400, kText, "the result number must be a whole number from 1 to 2147483647\n");
    // A one-element vector lets a single result share benchmarksCsv with comparisons.
    std::vector<StoredResult> results(1);
    if (!store.findResult(id, &results[0])) {
        if (store.lastLookupFailed()) return reply(503, kText, "the results cannot be read just now\n");
        return reply(404, kText, "there is no result " + std::to_string(id) + "\n");
    }
    BrowseReply r = reply(200, kCsv, benchmarksCsv(results));
    r.attachmentName = "zephyrant-result-" + std::to_string(id) + ".csv";
    return r;
}

BrowseReply apiCompareCsvReply(ResultStore& store, const QueryParams& params) {
    std::vector<int> ids;
    std::string error;
    if (!parseCompareIds(params, &ids, &error)) return reply(400, kText, error + "\n");
    std::vector<StoredResult> results;
    int missing = 0;
    if (!loadCompared(store, ids, &results, &missing)) {
        if (store.lastLookupFailed()) return reply(503, kText, "the results cannot be read just now\n");
        return reply(404, kText, "there is no result " + std::to_string(missing) + "\n");
    }
    BrowseReply r = reply(200, kCsv, benchmarksCsv(results));
    r.attachmentName = "zephyrant-comparison.csv";
    return r;
}

BrowseReply apiProfileReply(ResultStore& store, const QueryParams& params) {
    SearchQuery query;
    std::string error;
    int status = 0;
    if (!profileQuery(store, params, kDefaultPageSize, kMaxPageSize, &query, &status, &error))
        return jsonError(status, error);
    ResultPage page;
    if (!runSearch(store, query, &page)) return jsonError(503, "the results cannot be read just now");
    return reply(200, kJson,
                 searchJson(query, page, "/api/profile?name=" + encodeQueryValue(query.filter.profile)));
}

BrowseReply apiProfileCsvReply(ResultStore& store, const QueryParams& params) {
    SearchQuery query;
    std::string error;
    int status = 0;
    // Like the search CSV, this uses kMaxCsvRows for both the default and the limit. Errors go out
    // as plain text with profileQuery's status.
    if (!profileQuery(store, params, kMaxCsvRows, kMaxCsvRows, &query, &status, &error))
        return reply(status, kText, error + "\n");  // 503 gets its Retry-After where it is sent
    ResultPage page;
    if (!runSearch(store, query, &page)) return reply(503, kText, "the results cannot be read just now\n");
    BrowseReply r = reply(200, kCsv, searchCsv(page));
    r.attachmentName = "zephyrant-profile.csv";
    return r;
}

BrowseReply apiCompareReply(ResultStore& store, const QueryParams& params) {
    std::vector<int> ids;
    std::string error;
    if (!parseCompareIds(params, &ids, &error)) return jsonError(400, error);
    std::vector<StoredResult> results;
    int missing = 0;
    // Failures are sorted as in the HTML comparison, 503 before 404, but answered in JSON.
    if (!loadCompared(store, ids, &results, &missing)) {
        if (store.lastLookupFailed()) return jsonError(503, "the results cannot be read just now");
        return jsonError(404, "there is no result " + std::to_string(missing));
    }
    return reply(200, kJson, compareJson(results));
}

}  // namespace zephyrant
