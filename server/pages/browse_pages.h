// The result browser's list, search, comparison and standing pages (HTML).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "server/pages/browse_query.h"
#include "server/store/result_store.h"

namespace zephyrant {

// The front page: the search form, one page of matching results, links to every page.
std::string searchPage(const SearchQuery& query, const ResultPage& results);
// A profile's results, one page at a time.
std::string profileListPage(const std::string& profile, const SearchQuery& query,
                            const ResultPage& results);
// Two to eight results side by side; ratios are to the first.
std::string comparePage(const std::vector<StoredResult>& results);
// The part of a result's page that shows where it stands among results of its processor and
// offers comparisons with `others` (results of the same processor, newest first).
std::string standingSection(const StoredResult& result, const ProcessorStanding* standing,
                            const std::vector<ResultListing>& others);
// "rank 2 of 4, 1 result scores higher"; a share ("in the top 5%") only where it is true and
// among enough results to mean something. Ties share the better rank.
std::string rankText(long long rank, long long count);

std::string comparePath(const std::vector<int>& ids);
// Links to the newer, older and nearby pages; `href` gives the address of page n.
std::string pageLinks(long long page, long long pages,
                      const std::function<std::string(long long)>& href);

}  // namespace zephyrant
