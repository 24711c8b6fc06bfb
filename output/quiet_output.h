// The filter that shows nothing.
#pragma once

#include <string>

#include "output/output_filter.h"

namespace zephyrant {

class DocResult;

// The display hooks here and every hook inherited from OutputFilter do nothing, so a run with this
// filter shows nothing.
class QuietOutput : public OutputFilter {
public:
    virtual void displayDocument(DocZephyrant*) {}
    virtual void displaySection(DocSection*) {}
    virtual void displayBenchmarkName(std::string) {}
    virtual void displayBenchmark(DocBenchmark*) {}
    virtual void displayResult(DocResult*) {}
    virtual void displayScore(DocZephyrant*) {}
};

}  // namespace zephyrant
