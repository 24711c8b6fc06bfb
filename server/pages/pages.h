// The result server's HTML pages.
#pragma once

#include <string>
#include <vector>

#include "server/document_summary.h"
#include "server/store/result_store.h"

namespace zephyrant {

// `extra` (HTML) goes between the result's scores and its system information.
std::string viewPage(const StoredResult& stored, const DocumentSummary& summary,
                     const std::string& extra);
// The result and the form that adds it to a profile; `notice` (plain text) is shown above it.
std::string claimPage(const StoredResult& stored, const DocumentSummary& summary,
                      const std::string& notice);
// A page with a heading and one paragraph, both plain text.
std::string messagePage(const std::string& title, const std::string& message);

std::string viewPath(int id);
std::string claimPath(int id, int key);
std::string profilePath(const std::string& profile);

}  // namespace zephyrant
