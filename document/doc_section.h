// One section and its benchmarks in the result tree.
#pragma once

#include "document/doc_benchmark.h"
#include "document/doc_node.h"

namespace zephyrant {

class DocSection : public DocNode {
public:
    DocList<DocBenchmark> benchmarks;  // in run order
    std::string name;
    int id = 0;
    int score = 0;
    int percent = 0;

    DocSection() = default;
    DocSection(const DocSection&) = delete;
    DocSection& operator=(const DocSection&) = delete;

    // A new empty node; the caller owns it.
    static DocSection* factory() { return new DocSection(); }
    std::string checksum() override;
    DocAttribute* attributes() override;
    DocChild* children() override;
    std::string node_name() override { return "section"; }
};

}  // namespace zephyrant
