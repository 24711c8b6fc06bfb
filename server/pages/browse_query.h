// Parameters of the result browser's lists, searches and comparisons: parsing with clear
// refusals, bounds, and the query text of links back to them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "server/store/result_store.h"

namespace zephyrant {

// A request's query parameters (the same type as httplib::Params).
using QueryParams = std::multimap<std::string, std::string>;

const int kDefaultPageSize = 50;
const int kMaxPageSize = 200;
const int kMaxCsvRows = 1000;
const long long kMaxPageNumber = 1000000;
const size_t kMaxFilterText = 200;  // room for any processor name a document carries
const int kMinCompared = 2;
const int kMaxCompared = 8;

struct SearchQuery {
    ResultFilter filter;    // profile is never taken from parameters: profile pages set it;
                            // before and after set its olderThan and newerThan
    long long page = 1;     // 1 = newest
    int pageSize = kDefaultPageSize;
};

// Where a list's link leads: a page number (while the count is exact and small), or a key:
// the results older than `before`, or newer than `after`. Keys cost the same at any depth.
struct PagePosition {
    long long page = 1;
    int before = 0;
    int after = 0;
};

// The links from a shown page to its newer and older neighbours.
struct PageNeighbours {
    bool numbered = false;  // pages by number ("page 2 of 3"); else by key
    bool hasNewer = false;
    bool hasOlder = false;
    PagePosition newer;
    PagePosition older;
};

// Numbered while the filter's count is exact and no key was given; by key otherwise.
PageNeighbours pageNeighbours(const SearchQuery& query, const ResultPage& page);

// Reads processor, platform, os, version (substrings), min_score, max_score, page, per_page,
// and before or after (result numbers). Empty values mean "not given" (what an empty form field
// sends). `maxPageSize` bounds per_page.
bool parseSearchQuery(const QueryParams& params, int defaultPageSize, int maxPageSize,
                      SearchQuery* query, std::string* error);

// The result numbers of a comparison: every `ids` value (comma-separated numbers) and every
// `id` value, in order; 2 to 8 of them, each a result number, no repeats.
bool parseCompareIds(const QueryParams& params, std::vector<int>* ids, std::string* error);

// A decimal number 1 .. INT_MAX written with digits only.
bool parseResultId(const std::string& text, int* id);

// The query text that selects `query` at page `page` ("processor=x&page=2"); filters left
// empty, the first page and the default page size are left out so each page has one address.
std::string searchQueryText(const SearchQuery& query, long long page, int defaultPageSize);
// The same for a position: its page number or its key.
std::string searchQueryText(const SearchQuery& query, const PagePosition& at, int defaultPageSize);

// "7 results", "1 result", "more than 10,000 results".
std::string resultCountText(const ResultPage& page);

// Pages needed for `total` results (at least 1).
long long pageCount(long long total, int pageSize);

}  // namespace zephyrant
