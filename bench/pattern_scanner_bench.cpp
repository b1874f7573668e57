// How fast the pattern scanner reads memory, beside the plainest search and memchr over the
// same bytes (the speed at which one core can read, and so the practical limit), and, where the
// benchmark was built with it, Intel's Hyperscan (hyperscan_beside.h). Two data sets, each ending
// at a no-access page (data_sets.h), each pattern once planted near the end and once absent
// (one_pattern_table.cpp). Then the pass the player waits for, all four patterns over the code
// image, through each loop the scanner's measurement chooses between (four_patterns.cpp), what
// measuring the loop costs a fresh plugin's first search and what it chooses (loop_choice.cpp),
// the searches of slices of the code image that stay in the second- and third-level caches and
// of slices read from memory (in_cache.cpp), what a call costs before it reads anything
// (set_up_per_call.cpp), the probes' first use (first_use.cpp), and last the figures the goals
// name.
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
#include <iterator>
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

// Measures the scanner's loops as the plugin does, from a fresh plugin, by guarded searches of
// code (the plugin searches nothing else): one of one pattern and one of four, none of them found,
// so that each search runs its loop kind throughout. Not by the table's first row, which is of
// random bytes: on a Zen 3 guest that row's trials kept one per line, which over code read a
// tenth slower than the none that trials over code kept.
void MeasureLoopsOverCode(const DataSet& code) {
    ResetProbeState();
    DeclareHostImage(code.bytes, code.size);
    Sink = reinterpret_cast<std::uintptr_t>(PatternScanner::Find(*Patterns[0].pattern));
    const std::uint8_t* found[PatternCount];
    PatternScanner::FindEach(AllPatterns, found, PatternCount);
    Sink = reinterpret_cast<std::uintptr_t>(found[0]);
}

// Reads every data set with the scanner, through each loop worth trying, before anything is
// measured, and forgets what the scanner measured meanwhile. On a shared virtual machine the
// first passes of a process over memory it has just written read at about 35 GB/s whatever the
// loop, where later ones read at 45 to 50 (a Zen 5 guest), and the loop measured in them ranks
// the choices as no later pass does; the plugin measures in a game that has long had its image in
// memory.
void WarmUp(const std::vector<DataSet>& sets) {
    const LoopChoices& choices = LoopMeasure::TrialChoices();
    for (int pass = 0; pass < 2; ++pass) {
        for (const DataSet& set : sets) {
            for (std::size_t i = 0; i < choices.count; ++i) {
                Sink = reinterpret_cast<std::uintptr_t>(PatternScanner::FindInSpanWith(
                    choices.choice[i], set.bytes, set.bytes + set.size, *Patterns[0].pattern));
            }
        }
    }
    ResetProbeState();
    if (sets.size() > 1) {
        MeasureLoopsOverCode(sets[1]);
    }
}

void PrintGoals(const std::vector<Row>& rows, const FirstUseFigures* firstUse) {
    const Spread find = FindOverMemchr(rows);
    const Spread guard = GuardedOverUnguarded(rows);
    std::printf("\nThe goals' figures on this processor:\n");
    std::printf("  the measured loops: one pattern %s; several %s\n",
                MeasuredChoice(ScanLoop::OnePattern).c_str(),
                MeasuredChoice(ScanLoop::SeveralPatterns).c_str());
    std::printf("  Find/memchr: min %.2fx (goal: at least 1.0), median %.2fx\n", find.min, find.median);
    std::printf("  guarded/unguarded: min %.2fx (goal: at least 0.95), median %.2fx\n", guard.min,
                guard.median);
    if (firstUse != nullptr) {
        std::printf("  first use: %.2f memchr passes (goal: at most 1.05)\n", firstUse->passes);
        for (std::size_t i = 0; i < std::size(WaitImageSizes); ++i) {
            std::printf("  the first rappel's wait, a %.0f MB code image: %.2f ms\n",
                        static_cast<double>(WaitImageSizes[i]) / 1e6, firstUse->waitMilliseconds[i]);
        }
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
    FirstUseFigures firstUse{};
    if (sets.size() > 1) {
        DataSet& code = sets[1];
        MeasureFourPatterns(code, repetitions);
        // A repetition of a fresh plugin's first search is short, so three times as many are taken.
        MeasureLoopChoice(code, 3 * repetitions);
        MeasureLoopsOverCode(code);
        MeasureInCache(code, repetitions);
        PrintSetUp(setUp);
        firstUse = MeasureFirstUse(code, 3 * repetitions);
        MeasureLoopsOverCode(code);
    }
    PrintGoals(rows, sets.size() > 1 ? &firstUse : nullptr);
    std::printf("load average at the end: %s\n", LoadAverage().c_str());
    return 0;
}
