// The root of the result tree: system metrics, sections and the overall score.
#pragma once

#include "document/doc_metric.h"
#include "document/doc_node.h"
#include "document/doc_section.h"
#include "document/product_version.h"

namespace zephyrant {

class DocZephyrant : public DocNode {
public:
    DocList<DocMetric> metrics;    // in metric code order
    DocList<DocSection> sections;  // in run order
    std::string version = kProductVersion;
    // The "checksum" attribute (checksum() is the operation that computes it); refreshed by xml().
    std::string checksumValue;
    int score = 0;
    double elapsed = 0.0;  // seconds of the whole run

    DocZephyrant() = default;
    DocZephyrant(const DocZephyrant&) = delete;
    DocZephyrant& operator=(const DocZephyrant&) = delete;

    // A new empty node; the caller owns it.
    static DocZephyrant* factory() { return new DocZephyrant(); }
    // Stores a freshly computed checksum, then writes the tree.
    std::string xml() override;
    // Writes the tree with the checksum attribute as it stands: a loaded document that does not
    // verify keeps the checksum it came with, so that it stays evidently altered.
    std::string xmlAsRead() { return DocNode::xml(); }
    // The document checksum of the tree as it is now.
    std::string checksum() override;
    // Fills this root from a saved document's text; false when the text cannot be read, in
    // which case the tree is unchanged.
    bool parse_document(const std::string& text);
    // The root's checksum text: score, then every metric's text, then every section's.
    std::string checksumText();
    DocAttribute* attributes() override;
    DocChild* children() override;
    std::string node_name() override { return "zephyrant"; }
};

}  // namespace zephyrant
