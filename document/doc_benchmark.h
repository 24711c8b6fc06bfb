// One benchmark and the results of its instances in the result tree.
#pragma once

#include "document/doc_node.h"
#include "document/doc_result.h"

namespace zephyrant {

class DocBenchmark : public DocNode {
public:
    DocList<DocResult> results;  // in run order
    std::string name;
    int id = 0;
    int units = 0;

    DocBenchmark() = default;
    DocBenchmark(const DocBenchmark&) = delete;
    DocBenchmark& operator=(const DocBenchmark&) = delete;

    // A new empty node; the caller owns it.
    static DocBenchmark* factory() { return new DocBenchmark(); }
    std::string checksum() override;
    DocAttribute* attributes() override;
    DocChild* children() override;
    std::string node_name() override { return "benchmark"; }
};

}  // namespace zephyrant
