// The measurement of one benchmark instance in the result tree.
#pragma once

#include "document/doc_node.h"

namespace zephyrant {

class DocResult : public DocNode {
public:
    int threads = 1;
    bool simd = false;
    double result = 0.0;  // units per second
    std::string comment;  // the rate formatted for people
    int score = 0;        // -1 without a baseline
    int percent = 0;      // -1 without a baseline

    // A new empty node; the caller owns it.
    static DocResult* factory() { return new DocResult(); }
    std::string checksum() override;
    DocAttribute* attributes() override;
    DocChild* children() override { return nullptr; }
    std::string node_name() override { return "result"; }
};

}  // namespace zephyrant
