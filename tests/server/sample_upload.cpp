// zephyrant_sample_upload HOST[:PORT] [PADDING_BYTES [SCORE PROCESSOR [BENCHMARKS]]]: uploads one
// sample result document (made larger by the padding) and prints "ID KEY". With SCORE, every
// score and rate in the document is scaled by SCORE / 1234, so the browser's pages have results
// that differ. With BENCHMARKS, the Integer section holds that many benchmarks (two runs each),
// as wide as a whole run of the program. Used by the browser and end-to-end scripts and the
// server measurements in bench/.
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "submit/upload_internal.h"
#include "tests/support/sample_document.h"

namespace {

// `xml` with each number written between `before` and `after` multiplied by `factor`.
std::string scaleNumbers(std::string xml, const std::string& before, const std::string& after,
                         double factor) {
    for (size_t at = xml.find(before); at != std::string::npos; at = xml.find(before, at + 1)) {
        const size_t start = at + before.size();
        const size_t end = xml.find(after, start);
        if (end == std::string::npos) break;
        const long long scaled = std::llround(std::atof(xml.substr(start, end - start).c_str()) * factor);
        xml.replace(start, end - start, std::to_string(scaled));
    }
    return xml;
}

// `xml` with its one benchmark block repeated until there are `count`, each named apart.
std::string widen(std::string xml, int count) {
    const size_t start = xml.find("<benchmark ");
    const size_t end = xml.find("</benchmark>\n", start);
    if (start == std::string::npos || end == std::string::npos || count < 2) return xml;
    const std::string block = xml.substr(start, end + 13 - start);
    std::string blocks;
    for (int n = 2; n <= count; ++n) {
        std::string copy = block;
        const size_t name = copy.find("\" id=\"101\"");
        copy.replace(name, 10,
                     " " + std::to_string(n) + "\" id=\"" + std::to_string(100 + n) + "\"");
        blocks += copy;
    }
    return xml.insert(end + 13, blocks);
}

std::string document(int argc, char** argv) {
    zephyrant::testkit::SampleOptions options;
    if (argc >= 3) options.padding.assign(std::strtoul(argv[2], nullptr, 10), 'p');
    if (argc < 5) return zephyrant::testkit::sampleDocument(options);
    options.score = std::atoi(argv[3]);
    options.processor = argv[4];
    const double factor = options.score / 1234.0;
    std::string xml =
        widen(zephyrant::testkit::unsignedDocument(options), argc == 6 ? std::atoi(argv[5]) : 1);
    xml = scaleNumbers(xml, "<section name=\"Integer\" id=\"1\" percent=\"11\">\n<score>", "<", factor);
    xml = scaleNumbers(xml, "<section name=\"Memory\" id=\"3\" percent=\"9\">\n<score>", "<", factor * factor);
    xml = scaleNumbers(xml, " score=\"", "\"", factor);
    xml = scaleNumbers(xml, "comment=\"", " MB/sec", factor);
    return zephyrant::testkit::signDocument(xml);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3 && argc != 5 && argc != 6) {
        std::cerr << "usage: zephyrant_sample_upload HOST[:PORT] [PADDING_BYTES [SCORE PROCESSOR "
                     "[BENCHMARKS]]]\n";
        return 2;
    }
    zephyrant::UploadTarget target;
    target.host = argv[1];
    target.totalTimeoutMs = 20000;
    int id = 0, key = 0;
    std::string message, claimUrl;
    if (!zephyrant::sendResultTo(target, document(argc, argv), &id, &key, &message, &claimUrl)) {
        std::cerr << "zephyrant_sample_upload: " << message << "\n";
        return 1;
    }
    std::cout << id << " " << key << "\n";
    return 0;
}
