// The console report: system information, result lines, scores with bar charts, statistics.
#pragma once

#include <iostream>
#include <string>
#include <vector>

#include "output/output_filter.h"

namespace zephyrant {

class ConsoleOutput : public OutputFilter {
public:
    // Writes to `out` (standard output in the program).
    explicit ConsoleOutput(std::ostream& out = std::cout);

    void progress(float) override {}
    void startZephyrant(DocZephyrant* document) override;
    void finishZephyrant(DocZephyrant* document) override;
    void startSection(const std::string& name) override;
    void finishSection(DocSection*) override {}
    void startBenchmark(const std::string&) override {}
    void finishBenchmark(DocBenchmark* benchmark) override;
    // Under a "Re-measured" heading, after the sections: the instance's new score.
    void instanceRemeasured(const std::string& label, DocResult* result) override;
    void loopResult(const std::vector<int>& scores, double elapsed) override;
    void stressResult(const std::vector<int>& scores, double elapsed) override;

private:
    void writeLabel(const std::string& label);
    void writeNumber(int number);
    void writeBar(int length);
    void writeStatistics(const std::vector<int>& scores, double elapsed, bool withDeviation);

    std::ostream& out;
    bool remeasuredShown = false;  // the heading is out for this pass
};

}  // namespace zephyrant
