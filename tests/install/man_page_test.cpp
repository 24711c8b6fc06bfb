// The benchmark table of the zephyrant(1) manual page, compared row by row with the catalogue.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "cli/benchmark_list.h"

namespace zephyrant {
namespace {

// The rows between the table's begin and end comments, as written in the page source.
std::vector<std::string> pageRows(const std::string& path) {
    std::ifstream page(path);
    std::vector<std::string> rows;
    bool inTable = false;
    for (std::string line; std::getline(page, line);) {
        if (line == ".\\\" benchmark table end") break;
        if (inTable) rows.push_back(line);
        if (line == ".\\\" benchmark table begin") inTable = true;
    }
    return rows;
}

// The catalogue as --list shows it, in the page's "code|name|section|instances" form.
std::vector<std::string> listedRows() {
    std::vector<std::string> rows;
    for (const CatalogueRow& row : catalogueRows()) {
        rows.push_back(std::to_string(row.code) + "|" + row.name + "|" + row.section + "|" +
                       row.instances);
    }
    return rows;
}

TEST(ManPageTest, BenchmarkTableIsTheCatalogueInRunOrder) {
    const std::vector<std::string> page = pageRows(ZEPHYRANT_SOURCE_DIR "/man/zephyrant.1.in");
    ASSERT_FALSE(page.empty()) << "no benchmark table in man/zephyrant.1.in";
    EXPECT_EQ(listedRows(), page);
}

TEST(ManPageTest, EveryCodeTheProgramKnowsIsInTheCatalogueWalk) {
    // A code with a name but no section would run under -b yet be missing from the page.
    size_t named = 0;
    for (int code = 1; code < 1000; ++code) {
        if (Catalogue::benchmark_name(static_cast<BenchmarkType>(code)) != "Unknown Benchmark") ++named;
    }
    EXPECT_EQ(listedRows().size(), named);
}

}  // namespace
}  // namespace zephyrant
