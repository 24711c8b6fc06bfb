// Loop and stress modes: the suite again and again, with running statistics after every pass.
#include <iostream>
#include <memory>
#include <vector>

#include "document/doc_zephyrant.h"
#include "driver/zephyrant_driver.h"
#include "framework/timer.h"

namespace zephyrant {

void ZephyrantDriver::runLoopBenchmarks() { runEndlessMode(false); }

void ZephyrantDriver::runStressBenchmarks() { runEndlessMode(true); }

// A pass cancelled part-way still reports, but its (partial) score stays out of the list.
void ZephyrantDriver::runEndlessMode(bool stress) {
    std::vector<int> scores;
    Timer timer;
    filter->setMode(stress ? OutputFilter::kStressMode : OutputFilter::kLoopMode);
    timer.start();
    while (!cancelled) {
        ++pass;
        const std::unique_ptr<DocZephyrant> document = runBenchmarks(
            Metrics::kLeftOut, stress ? Instances::kMultithreadedOnly : Instances::kAll);
        if (stress) std::cout << document->score << "\n" << std::flush;
        if (!cancelled) scores.push_back(document->score);
        if (stress) {
            filter->stressResult(scores, timer.elapsed());
        } else {
            filter->loopResult(scores, timer.elapsed());
        }
    }
    timer.stop();
    // The verdict of the mode as a stability test; the pass cut short by the interrupt counts.
    std::cerr << "zephyrant: " << wrongResultCount
              << (wrongResultCount == 1 ? " wrong result in " : " wrong results in ") << pass
              << (pass == 1 ? " pass." : " passes.") << std::endl;
    pass = 0;
}

}  // namespace zephyrant
