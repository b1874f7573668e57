// The pass the player waits for: all four patterns, all near the end of the code image, in one
// pass over it as the plugin runs it (guarded, the image declared as the host's), through each
// loop the measurement chooses between, against memchr over the whole image; beside it
// Hyperscan. Each search sits between two memchr passes, whose mean it is compared with, so that
// a change of the machine's load during the repetition falls on both sides. (The pass with the
// loop measured on a fresh plugin: loop_choice.cpp and first_use.cpp.)
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "hyperscan_beside.h"
#include "machine.h"
#include "scanner/pattern_scanner.h"
#include "sections.h"
#include "timing.h"

namespace {

struct PassMethod {
    std::string name;
    std::function<void(DataSet&, const std::uint8_t**)> search;
    std::vector<double> seconds;
    std::vector<double> memchrBeside;
};

} // namespace

void MeasureFourPatterns(DataSet& set, int repetitions) {
    const std::vector<std::vector<std::uint8_t>> saved = PlantFour(set);
    DeclareHostImage(set.bytes, set.size);
    std::vector<PassMethod> methods;
    const LoopChoices& choices = LoopMeasure::TrialChoices();
    for (std::size_t i = 0; i < choices.count; ++i) {
        const PatternScanner::ScanTuning tuning = choices.choice[i];
        methods.push_back({TuningName(tuning),
                           [tuning](DataSet&, const std::uint8_t** found) {
                               PatternScanner::FindEachWith(tuning, AllPatterns, found, PatternCount);
                           },
                           {},
                           {}});
    }
    if (HaveHyperscan) {
        methods.push_back({"Hyperscan, four patterns",
                           [](DataSet& data, const std::uint8_t** found) {
                               HyperscanFindFour(data.bytes, data.size, found);
                           },
                           {},
                           {}});
    }
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        for (std::size_t i = 0; i < methods.size(); ++i) {
            PassMethod& method = methods[(i + static_cast<std::size_t>(repetition)) % methods.size()];
            const double before = MemchrPass(set);
            const std::uint8_t* found[PatternCount] = {};
            method.seconds.push_back(Time([&] { method.search(set, found); }));
            method.memchrBeside.push_back((before + MemchrPass(set)) / 2);
            for (std::size_t p = 0; p < PatternCount; ++p) {
                if (found[p] != set.bytes + set.size - FourFromEnd[p]) {
                    std::printf("wrong answer: four patterns, %s, pattern %zu\n", method.name.c_str(), p);
                    std::exit(1);
                }
            }
        }
    }
    UnplantFour(set, saved);
    std::printf("\nFour patterns, one pass over the code image (the pass the player waits for), through each "
                "loop:\n");
    const PatternScanner::ScanTuning chosen = LoopMeasure::Chosen(ScanLoop::SeveralPatterns);
    for (const PassMethod& method : methods) {
        const bool measured =
            LoopMeasure::IsMeasured(ScanLoop::SeveralPatterns) && method.name == TuningName(chosen);
        std::printf("  %-28s %5.2f memchr passes, %6.2f GB/s%s\n", method.name.c_str(),
                    1.0 / MedianSpeedRatio(method.seconds, method.memchrBeside),
                    static_cast<double>(set.size) / Median(method.seconds) / 1e9,
                    measured ? "  (measured fastest)" : "");
    }
}
