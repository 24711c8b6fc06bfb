// Section and overall scores of a finished document.
#include "document/document.h"
#include "driver/baseline.h"
#include "driver/zephyrant_driver.h"

namespace zephyrant {
namespace {

// The mean of every result score of the section, -1 scores included; 0 without results.
int sectionMean(const DocSection& section) {
    long long sum = 0;  // wider than int, so that extreme scores cannot overflow the sum
    int count = 0;
    for (const auto& benchmark : section.benchmarks) {
        for (const auto& result : benchmark->results) {
            sum += result->score;
            ++count;
        }
    }
    if (count == 0) return 0;
    return static_cast<int>(static_cast<double>(sum) * (1.0 / count));
}

}  // namespace

void ZephyrantDriver::calculateZephyrantScore(DocZephyrant* document) {
    double total = 0.0;
    for (const auto& section : document->sections) {
        const int mean = sectionMean(*section);
        section->score = mean;
        section->percent = scorePercent(mean);
        const float weight = Catalogue::section_weight(static_cast<SectionType>(section->id));
        total += static_cast<double>(weight * static_cast<float>(mean));
    }
    document->score = static_cast<int>(total);
}

}  // namespace zephyrant
