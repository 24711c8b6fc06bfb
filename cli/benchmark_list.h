// The catalogue as the user sees it: one row per benchmark with its code, section and instances.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zephyrant {

struct CatalogueRow {
    int code;
    std::string name;
    std::string section;
    // "1T" or "MT", with " vec" for a vector form, per instance in run order, joined by ", ".
    std::string instances;
};

// Every benchmark of the catalogue in run order.
std::vector<CatalogueRow> catalogueRows();

// The rows as an aligned table under a heading, followed by the key to the instance forms.
void writeBenchmarkList(std::ostream& out);

}  // namespace zephyrant
