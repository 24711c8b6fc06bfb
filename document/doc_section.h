// One section and its benchmarks in the result tree.
#pragma once

#include "document/doc_node.h"

namespace zephyrant {

class DocSection : public DocNode {
public:
    DocNodeList benchmarks;  // owned DocBenchmark nodes, in run order
    std::string name;
    int id = 0;
    int score = 0;
    int percent = 0;

    DocSection() = default;
    ~DocSection() override { delete_doc_node_list(benchmarks); }
    DocSection(const DocSection&) = delete;
    DocSection& operator=(const DocSection&) = delete;

    static DocNode* factory() { return new DocSection(); }
    std::string checksum() override;
    DocAttribute* attributes() override;
    DocChild* children() override;
    std::string node_name() override { return "section"; }
};

}  // namespace zephyrant
