// Test documents shaped like the program's result documents, signed with the server's checksum.
#pragma once

#include <string>

#include "server/document_summary.h"

namespace zephyrant {
namespace testkit {

// Only these values vary between documents: score goes into the top score element, processor into
// metric 6, and benchmarkName and comment into the first benchmark and its first result; every
// other value in the text is fixed.
struct SampleOptions {
    int score = 1234;
    std::string processor = "Test Processor 3000";
    std::string benchmarkName = "Blowfish";
    std::string comment = "24.5 MB/sec";
    // Written, escaped, as the value of the Display metric, so any length of text can be added
    // without breaking the markup.
    std::string padding;  // extra metric text, to make large documents
};

// Swaps each of the five XML special characters for its entity and copies every other byte
// unchanged; for example a<"b becomes a&lt;&quot;b.
inline std::string escapeXml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '\'': out += "&apos;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// The document with an empty checksum attribute.
inline std::string unsignedDocument(const SampleOptions& o) {
    // The root must carry the exact text checksum="" because signDocument finds that text and
    // fills it in; option strings are escaped, so they cannot bring in a second copy of it.
    return "<zephyrant version=\"Zephyrant 2.1.13\" checksum=\"\">\n"
           "<score>" + std::to_string(o.score) + "</score>\n<elapsed>61.3</elapsed>\n"
           "<metrics>\n"
           "<metric id=\"1\" name=\"Platform\" value=\"Linux x86-64\" ivalue=\"0\" />\n"
           "<metric id=\"6\" name=\"Processor\" value=\"" + escapeXml(o.processor) +
           "\" ivalue=\"0\" />\n"
           "<metric id=\"8\" name=\"Logical Processors\" value=\"2\" ivalue=\"2\" />\n"
           "<metric id=\"23\" name=\"Display\" value=\"" + escapeXml(o.padding) +
           "\" ivalue=\"0\" />\n"
           "</metrics>\n<sections>\n"
           "<section name=\"Integer\" id=\"1\" percent=\"11\">\n<score>1180</score>\n"
           "<benchmarks>\n<benchmark name=\"" + escapeXml(o.benchmarkName) +
           "\" id=\"101\" units=\"2\">\n<results>\n"
           "<result threads=\"1\" simd=\"0\" result=\"25690112.0\" comment=\"" +
           escapeXml(o.comment) + "\" score=\"1180\" percent=\"11\" />\n"
           "<result threads=\"2\" simd=\"1\" result=\"51380224.0\" comment=\"49.0 MB/sec\" "
           "score=\"2360\" percent=\"22\" />\n"
           "</results>\n</benchmark>\n</benchmarks>\n</section>\n"
           "<section name=\"Memory\" id=\"3\" percent=\"9\">\n<score>870</score>\n"
           "<benchmarks>\n</benchmarks>\n</section>\n"
           "</sections>\n</zephyrant>\n";
}

// `xml` with its checksum attribute filled in; empty when the text does not read.
inline std::string signDocument(const std::string& xml) {
    std::string checksum;
    // The checksum is computed over the text as given, with the attribute still empty; if
    // documentChecksum fails, the caller gets an empty string, not an unsigned document.
    if (!documentChecksum(xml, &checksum, nullptr)) return std::string();
    std::string signedXml = xml;
    const std::string empty = "checksum=\"\"";
    // find returns the first match, which is the root's attribute, because escaped option text
    // turns quotes into &quot; and so cannot contain the pattern.
    const size_t at = signedXml.find(empty);
    if (at == std::string::npos) return std::string();
    return signedXml.replace(at, empty.size(), "checksum=\"" + checksum + "\"");
}

// With default options, this gives a signed document with score 1234 and a Blowfish benchmark.
inline std::string sampleDocument(const SampleOptions& options = SampleOptions()) {
    return signDocument(unsignedDocument(options));
}

}  // namespace testkit
}  // namespace zephyrant
