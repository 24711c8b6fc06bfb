// The result server's machine-readable answers: results, searches and comparisons as JSON, and
// searches and benchmark results as CSV. Field names are documented in README.md.
#pragma once

#include <string>
#include <vector>

#include "server/pages/browse_query.h"
#include "server/store/result_store.h"

namespace zephyrant {

// One result; `standing` may be null (no processor, or not available).
std::string resultJson(const StoredResult& result, const ProcessorStanding* standing);
// `path` is the address of the list without paging, "/api/search" or one with a query of its
// own ("/api/profile?name=P"); the newer and older pages' addresses add to it.
std::string searchJson(const SearchQuery& query, const ResultPage& page,
                       const std::string& path = "/api/search");
std::string compareJson(const std::vector<StoredResult>& results);
std::string errorJson(const std::string& message);

// A header line and one line per listing (RFC 4180 quoting). Text cells that a spreadsheet would
// read as a formula (= + - @ first) get a leading apostrophe.
// Times are ISO 8601 (UTC).
std::string searchCsv(const ResultPage& page);
// One line per result and benchmark instance: result, created (ISO 8601), processor, section,
// benchmark, threads, form (scalar or vector), rate (units per second), units (text),
// rate_text (as the document wrote it), score. Quoted and defused as above.
std::string benchmarksCsv(const std::vector<StoredResult>& results);

}  // namespace zephyrant
