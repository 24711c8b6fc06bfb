// One benchmark and the results of its instances in the result tree.
#pragma once

#include "document/doc_node.h"

namespace zephyrant {

class DocBenchmark : public DocNode {
public:
    DocNodeList results;  // owned DocResult nodes, in run order
    std::string name;
    int id = 0;
    int units = 0;

    DocBenchmark() = default;
    ~DocBenchmark() override { delete_doc_node_list(results); }
    DocBenchmark(const DocBenchmark&) = delete;
    DocBenchmark& operator=(const DocBenchmark&) = delete;

    static DocNode* factory() { return new DocBenchmark(); }
    std::string checksum() override;
    DocAttribute* attributes() override;
    DocChild* children() override;
    std::string node_name() override { return "benchmark"; }
};

}  // namespace zephyrant
