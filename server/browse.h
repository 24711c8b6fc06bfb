// The result browser's requests: lists, search, comparison, standing, JSON and CSV answers.
// Each takes the store and the request's parameters and gives a whole reply, so they are tested
// without a network.
#pragma once

#include <string>
#include <vector>

#include "server/pages/browse_query.h"
#include "server/store/result_store.h"

namespace zephyrant {

struct BrowseReply {
    int status = 200;
    std::string contentType;
    std::string body;
    std::string attachmentName;  // set: offered as a download of this name
};

BrowseReply searchReply(ResultStore& store, const QueryParams& params);
BrowseReply profileReply(ResultStore& store, const QueryParams& params);
BrowseReply compareReply(ResultStore& store, const QueryParams& params);
// The standing and "compare with" part of result `stored`'s page (HTML).
std::string standingHtml(ResultStore& store, const StoredResult& stored);

BrowseReply apiResultReply(ResultStore& store, const std::string& idText);
BrowseReply apiSearchReply(ResultStore& store, const QueryParams& params);
BrowseReply apiSearchCsvReply(ResultStore& store, const QueryParams& params);
BrowseReply apiCompareReply(ResultStore& store, const QueryParams& params);
// A profile's results, as the search answers give them (name=P, page, per_page).
BrowseReply apiProfileReply(ResultStore& store, const QueryParams& params);
BrowseReply apiProfileCsvReply(ResultStore& store, const QueryParams& params);
// One line per result and benchmark instance, for one result or a comparison.
BrowseReply apiResultCsvReply(ResultStore& store, const std::string& idText);
BrowseReply apiCompareCsvReply(ResultStore& store, const QueryParams& params);

}  // namespace zephyrant
