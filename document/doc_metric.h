// One system metric in the result tree.
#pragma once

#include "document/doc_node.h"

namespace zephyrant {

class DocMetric : public DocNode {
public:
    int id = 0;
    std::string name;
    std::string value;
    unsigned long long ivalue = 0;

    // A new empty node; the caller owns it.
    static DocMetric* factory() { return new DocMetric(); }
    std::string checksum() override;
    DocAttribute* attributes() override;
    DocChild* children() override { return nullptr; }
    std::string node_name() override { return "metric"; }
};

}  // namespace zephyrant
