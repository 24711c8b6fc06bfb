// bench_hostile_documents DIR: writes the documents bench/hostile_clients.py sends: an attribute
// flood, a signed document of about 1 MiB of empty elements, and the largest signed document
// the server accepts (every count at the catalogue's bound, every text value at its length bound,
// in the character whose escapes are longest), as flood.xml, elements.xml and widest.xml.
#include <cstdio>
#include <fstream>
#include <string>

#include "catalogue/catalogue.h"
#include "document/document.h"
#include "server/document_shape.h"
#include "tests/support/doc_tree.h"
#include "tests/support/sample_document.h"

namespace {

using namespace zephyrant;

std::string attributeFlood(int count) {
    std::string xml = "<zephyrant version=\"x\" checksum=\"\"";
    for (int i = 0; i < count; ++i) xml += " a" + std::to_string(i) + "=\"\"";
    return xml + "><score>1</score></zephyrant>\n";
}

// Empty metric elements until the document is about `bytes` long, signed.
std::string manyElements(size_t bytes) {
    std::string metrics;
    while (metrics.size() < bytes) metrics += "<metric />";
    return testkit::signDocument("<zephyrant version=\"x\" checksum=\"\">\n<score>1</score>\n"
                                 "<metrics>" + metrics + "</metrics>\n</zephyrant>\n");
}

std::string widest() {
    const std::string text(DocumentBounds().maxValueBytes, '"');
    DocZephyrant document;
    document.version = text;
    for (int code = 1; code <= 25; ++code) addMetric(document, {code, text, text, 0});
    for (SectionType type : Catalogue::sections()) {
        DocSection& section = addSection(document, {text, type, 0, 0});
        for (BenchmarkType code : Catalogue::benchmarks(type)) {
            DocBenchmark& benchmark = addBenchmark(section, {text, code, 0});
            for (int r = 0; r < DocumentBounds().maxResultsPerBenchmark; ++r) {
                addResult(benchmark, {1, false, 0.0, text, 0, 0});
            }
        }
    }
    return document.xml();
}

bool write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    std::printf("%s: %zu bytes\n", path.c_str(), text.size());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_hostile_documents DIR\n");
        return 2;
    }
    initDocumentReader();
    const std::string dir = argv[1];
    const bool ok = write(dir + "/flood.xml", attributeFlood(40000)) &&
                    write(dir + "/elements.xml", manyElements(1000000)) &&
                    write(dir + "/widest.xml", widest());
    return ok ? 0 : 1;
}
