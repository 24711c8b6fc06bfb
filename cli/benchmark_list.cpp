// The catalogue as the user sees it: one row per benchmark with its code, section and instances.
#include "catalogue/catalogue.h"
#include "cli/benchmark_list.h"

#include <iomanip>


namespace zephyrant {
namespace {

std::string instanceText(const std::vector<Benchmark::Parameters>& instances) {
    std::string text;
    for (const Benchmark::Parameters& instance : instances) {
        if (!text.empty()) text += ", ";
        text += instance.multithreaded ? "MT" : "1T";
        if (instance.simd) text += " vec";
    }
    return text;
}

// Columns wide enough for the longest catalogue name ("Image Decompress", "Floating Point").
void writeRow(std::ostream& out, const std::string& code, const std::string& name,
              const std::string& section, const std::string& instances) {
    out << std::left << std::setw(6) << code << std::setw(18) << name << std::setw(16) << section
        << instances << "\n";
}

}  // namespace

std::vector<CatalogueRow> catalogueRows() {
    std::vector<CatalogueRow> rows;
    for (SectionType section : Catalogue::sections()) {
        for (BenchmarkType type : Catalogue::benchmarks(section)) {
            rows.push_back({static_cast<int>(type), Catalogue::benchmark_name(type),
                            Catalogue::section_name(section),
                            instanceText(Catalogue::instances(type))});
        }
    }
    return rows;
}

void writeBenchmarkList(std::ostream& out) {
    writeRow(out, "Code", "Benchmark", "Section", "Instances");
    for (const CatalogueRow& row : catalogueRows()) {
        writeRow(out, std::to_string(row.code), row.name, row.section, row.instances);
    }
    out << "\n1T: one thread; MT: one thread per logical processor; vec: the vector form.\n";
}

}  // namespace zephyrant
