// How fast the pattern scanner reads memory, beside the plainest search and memchr over the
// same bytes (the speed at which one core can read, and so the practical limit), and, where the
// benchmark was built with it, Intel's Hyperscan (hyperscan_beside.h). Two data sets, each ending
// at a no-access page (data_sets.h), each pattern once planted near the end and once absent
// (one_pattern_table.cpp). Then the pass the player waits for, all four patterns over the code
// image, under each prefetch choice (four_patterns.cpp), the searches of slices of the code
// image that stay in the second- and third-level caches (in_cache.cpp), what a call costs
// before it reads anything (set_up_per_call.cpp), and the probes' first use (first_use.cpp).
//
// A measurement, not a best case: the process pins itself to one core, every repetition runs
// every method on every row one after the other (the order turning from one repetition to the
// next), and each figure is the median of the repetitions (9 unless a number is given as the
// first argument; fewer than 9 are not taken). Ratios are medians of the ratios within each
// repetition, so that the load of a shared machine falls on both sides alike (timing.h); the
// load average is printed at the start and the end.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "data_sets.h"
#include "hyperscan_beside.h"
#include "machine.h"
#include "platform/platform.h"
#include "scanner/pattern_scanner.h"
#include "sections.h"
#include "test_seams.h"
#include "timing.h"

namespace {

using PatternScanner::Prefetch;

constexpr int LeastRepetitions = 9;

// Reads every data set with the scanner, under each prefetch, before anything is measured, and
// forgets what the scanner measured meanwhile. On a shared virtual machine the first passes of a
// process over memory it has just written read at about 35 GB/s whatever the loop, where later
// ones read at 45 to 50 (a Zen 5 guest), and the prefetch measured in them ranks the choices as
// no later pass does; the plugin measures in a game that has long had its image in memory.
// Then the one-pattern loop's prefetch is measured as the plugin measures it, by a guarded
// search of code (the plugin searches nothing else), not by the table's first row, which is of
// random bytes: on a Zen 3 guest that row's trials kept one per line, which over code read a
// tenth slower than the none that trials over code kept.
void WarmUp(const std::vector<DataSet>& sets) {
    for (int pass = 0; pass < 2; ++pass) {
        for (const DataSet& set : sets) {
            for (const Prefetch prefetch : {Prefetch::PerLine, Prefetch::PerPage, Prefetch::None}) {
                Sink = reinterpret_cast<std::uintptr_t>(
                    PatternScanner::FindInSpanWith({PatternScanner::ChosenScanPath(), prefetch}, set.bytes,
                                                   set.bytes + set.size, *Patterns[0].pattern));
            }
        }
    }
    ResetProbeState();
    if (sets.size() > 1) {
        DeclareHostImage(sets[1].bytes, sets[1].size);
        Sink = reinterpret_cast<std::uintptr_t>(PatternScanner::Find(*Patterns[0].pattern));
    }
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = std::max(LeastRepetitions, argc > 1 ? std::atoi(argv[1]) : 0);
    const int core = PinToOneCore();
    std::printf("processor: %s (%s)\n", ProcessorName().c_str(), ProcessorIdentityText().c_str());
    std::printf("pinned to core %d; %d repetitions, methods interleaved; Hyperscan %s\n", core, repetitions,
                HaveHyperscan ? "beside" : "not built (libhyperscan-dev not found)");
    std::printf("load average at the start: %s\n", LoadAverage().c_str());
    // The guard as the plugin runs it: installed, and entered once per chunk of every search.
    Platform::InstallFaultGuard();
    ResetProbeState();
    std::vector<DataSet> sets = MakeDataSets();
    WarmUp(sets);
    std::vector<Row> rows = OnePatternRows(sets);
    SetUpSamples setUp;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        for (Row& row : rows) {
            MeasureRow(row, repetition);
        }
        if (sets.size() > 1) {
            SampleSetUp(sets[1], setUp, repetition);
        }
    }
    PrintOnePattern(rows);
    if (sets.size() > 1) {
        MeasureFourPatterns(sets[1], repetitions);
        MeasureInCache(sets[1], repetitions);
        PrintSetUp(setUp);
        // A repetition of the first use is short, so three times as many are taken.
        MeasureFirstUse(sets[1], 3 * repetitions);
    }
    PrintFindOverMemchr(rows);
    std::printf("load average at the end: %s\n", LoadAverage().c_str());
    return 0;
}
