// The pass the player waits for: all four patterns, all near the end of the code image, in one
// pass over it as the plugin runs it (guarded, the image declared as the host's), under each
// prefetch choice and with the prefetch measured on a fresh plugin, against memchr over the whole
// image; beside it the AVX2 path where the AVX-512 path is chosen, and Hyperscan. Each search
// sits between two memchr passes, whose mean it is compared with, so that a change of the
// machine's load during the repetition falls on both sides.
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "hyperscan_beside.h"
#include "machine.h"
#include "scanner/pattern_scanner.h"
#include "sections.h"
#include "test_seams.h"
#include "timing.h"

namespace {

using PatternScanner::Prefetch;
using PatternScanner::ScanPath;

struct PassMethod {
    const char* name;
    std::function<void(DataSet&, const std::uint8_t**)> search;
    std::vector<double> seconds;
    std::vector<double> memchrBeside;
};

void SearchFourWith(Prefetch prefetch, const std::uint8_t** found,
                    ScanPath path = PatternScanner::ChosenScanPath()) {
    PatternScanner::FindEachWith({path, prefetch}, AllPatterns, found, PatternCount);
}

} // namespace

void MeasureFourPatterns(DataSet& set, int repetitions) {
    const std::vector<std::vector<std::uint8_t>> saved = PlantFour(set);
    DeclareHostImage(set.bytes, set.size);
    std::vector<PassMethod> methods = {
        {"per line",
         [](DataSet&, const std::uint8_t** found) { SearchFourWith(Prefetch::PerLine, found); },
         {},
         {}},
        {"per page",
         [](DataSet&, const std::uint8_t** found) { SearchFourWith(Prefetch::PerPage, found); },
         {},
         {}},
        {"none", [](DataSet&, const std::uint8_t** found) { SearchFourWith(Prefetch::None, found); }, {}, {}},
        {"measured, on a fresh plugin",
         [](DataSet&, const std::uint8_t** found) {
             ResetProbeState();
             PatternScanner::FindEach(AllPatterns, found, PatternCount);
         },
         {},
         {}},
    };
    if (PatternScanner::ChosenScanPath() == ScanPath::Avx512) {
        methods.push_back({"AVX2 path, per line",
                           [](DataSet&, const std::uint8_t** found) {
                               SearchFourWith(Prefetch::PerLine, found, ScanPath::Avx2);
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
                    std::printf("wrong answer: four patterns, %s, pattern %zu\n", method.name, p);
                    std::exit(1);
                }
            }
        }
    }
    UnplantFour(set, saved);
    std::printf("\nFour patterns, one pass over the code image (the pass the player waits for), %s path:\n",
                PathName(PatternScanner::ChosenScanPath()));
    for (const PassMethod& method : methods) {
        std::printf("  %-28s %5.2f memchr passes, %6.2f GB/s\n", method.name,
                    1.0 / MedianSpeedRatio(method.seconds, method.memchrBeside),
                    static_cast<double>(set.size) / Median(method.seconds) / 1e9);
    }
    std::printf("  measured choice of this processor: %s\n",
                MeasuredChoice(ScanLoop::SeveralPatterns).c_str());
}
