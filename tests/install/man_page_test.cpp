// The benchmark table of the zephyrant(1) manual page, compared row by row with the catalogue.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "driver/metadata.h"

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

// "1T" or "MT", with " vec" for the vector form, for each instance in run order.
std::string instanceText(const std::vector<Benchmark::Parameters>& instances) {
    std::string text;
    for (const Benchmark::Parameters& instance : instances) {
        if (!text.empty()) text += ", ";
        text += instance.multithreaded ? "MT" : "1T";
        if (instance.simd) text += " vec";
    }
    return text;
}

std::vector<std::string> catalogueRows() {
    initialize_benchmark_section_data();
    std::vector<std::string> rows;
    for (SectionType section : section_vector) {
        for (BenchmarkType type : section_benchmark_map[section]) {
            rows.push_back(std::to_string(static_cast<int>(type)) + "|" + Metadata::benchmark_name(type) + "|" +
                           Metadata::section_name(section) + "|" +
                           instanceText(benchmark_parameter_map[type]));
        }
    }
    return rows;
}

TEST(ManPageTest, BenchmarkTableIsTheCatalogueInRunOrder) {
    const std::vector<std::string> page = pageRows(ZEPHYRANT_SOURCE_DIR "/man/zephyrant.1.in");
    ASSERT_FALSE(page.empty()) << "no benchmark table in man/zephyrant.1.in";
    EXPECT_EQ(catalogueRows(), page);
}

TEST(ManPageTest, EveryCodeTheProgramKnowsIsInTheCatalogueWalk) {
    // A code with a name but no section would run under -b yet be missing from the page.
    size_t named = 0;
    for (int code = 1; code < 1000; ++code) {
        if (Metadata::benchmark_name(static_cast<BenchmarkType>(code)) != "Unknown Benchmark") ++named;
    }
    EXPECT_EQ(catalogueRows().size(), named);
}

}  // namespace
}  // namespace zephyrant
