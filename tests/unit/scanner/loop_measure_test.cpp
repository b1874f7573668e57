// How the scanner chooses its loop by measuring: the choices (a path and a prefetch each) in turn,
// many rounds each, those far behind leaving early, a path far behind at its first trial; the
// median trial of each compared, the winner kept (the widest path per line unless another clearly
// leads it); each loop kind for itself. Costs are fed, not timed.
#include "scanner/loop_measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "test_seams.h"

namespace {

using PatternScanner::Prefetch;
using PatternScanner::ScanPath;
using PatternScanner::ScanTuning;

constexpr std::size_t Chunk = std::size_t{256} << 10;

constexpr LoopChoices OnePath = {{{ScanPath::Avx2, Prefetch::PerLine},
                                  {ScanPath::Avx2, Prefetch::PerPage},
                                  {ScanPath::Avx2, Prefetch::None}},
                                 3};
constexpr LoopChoices TwoPaths = {{{ScanPath::Avx512, Prefetch::PerLine},
                                   {ScanPath::Avx512, Prefetch::PerPage},
                                   {ScanPath::Avx512, Prefetch::None},
                                   {ScanPath::Avx2, Prefetch::PerLine},
                                   {ScanPath::Avx2, Prefetch::PerPage},
                                   {ScanPath::Avx2, Prefetch::None}},
                                  6};

using Costs = std::array<std::uint64_t, MostChoices>;

struct TrialCase {
    const char* name;
    const LoopChoices& choices;
    // What a chunk costs, in cycles, under each choice, chunk by chunk of each (the last line holds
    // for the chunks after it).
    std::vector<Costs> cycles;
    std::size_t shortChunks; // the first chunks, which read too little to count
    ScanTuning chosen;
    // The chunks measuring takes, short ones included: fewer than every round of every choice
    // where some leave early.
    std::size_t chunks;
    std::vector<std::size_t> untried; // choices that never take a chunk
};

// Per page at 80000 cycles in its first `rounds` rounds and at 130000 after; the others at 100000.
std::vector<Costs> PerPageFastIn(std::size_t rounds) {
    std::vector<Costs> cycles(rounds, {100000, 80000, 100000});
    cycles.push_back({100000, 130000, 100000});
    return cycles;
}

constexpr ScanTuning Avx2PerLine = {ScanPath::Avx2, Prefetch::PerLine};
constexpr ScanTuning Avx2PerPage = {ScanPath::Avx2, Prefetch::PerPage};
constexpr ScanTuning Avx2None = {ScanPath::Avx2, Prefetch::None};
constexpr ScanTuning Avx512PerLine = {ScanPath::Avx512, Prefetch::PerLine};

// The chunks are counted round by round: (rounds) x (choices still in them).
const TrialCase TrialCases[] = {
    // None leaves after two rounds (half as slow again), per page after four (a quarter).
    {"one per line fastest", OnePath, {{100000, 150000, 200000}}, 0, Avx2PerLine, 2 * 3 + 2 * 2, {}},
    {"one per page fastest", OnePath, {{150000, 100000, 200000}}, 0, Avx2PerPage, 2 * 3 + 2 * 2, {}},
    {"none fastest", OnePath, {{150000, 200000, 100000}}, 0, Avx2None, 2 * 3 + 2 * 2, {}},
    {"half as slow again leaves after two rounds, an eighth after eight",
     OnePath,
     {{100000, 150001, 120000}},
     0,
     Avx2PerLine,
     2 * 3 + 6 * 2,
     {}},
    {"the typical trial counts, not one slowed by something else",
     OnePath,
     {{120000, 900000, 130000}, {120000, 100000, 130000}},
     0,
     Avx2PerPage,
     4 * 3 + 4 * 2,
     {}},
    {"nor one fast by chance",
     OnePath,
     {{100000, 80000, 85000}, {100000, 110000, 120000}},
     0,
     Avx2PerLine,
     8 * 3 + 4 * 2,
     {}},
    {"per page fast in three of its first eight rounds",
     OnePath,
     PerPageFastIn(3),
     0,
     Avx2PerLine,
     8 * 3 + 4 * 2,
     {}},
    {"per page fast in six of them: its median is", OnePath, PerPageFastIn(6), 0, Avx2PerPage, 8 * 3, {}},
    {"equals keep the earlier choice", OnePath, {{100000, 100000, 100000}}, 0, Avx2PerLine, 12 * 3, {}},
    {"per line stays unless another leads it by more than a twentieth",
     OnePath,
     {{100000, 95001, 96000}},
     0,
     Avx2PerLine,
     12 * 3,
     {}},
    {"a lead of more than a twentieth is taken", OnePath, {{100000, 96000, 94999}}, 0, Avx2None, 12 * 3, {}},
    {"the fastest of two that lead is taken",
     OnePath,
     {{100000, 80000, 85000}},
     0,
     Avx2PerPage,
     8 * 3 + 4 * 2,
     {}},
    {"a quarter behind after four rounds stays for more",
     OnePath,
     {{100000, 125000, 100000}},
     0,
     Avx2PerLine,
     8 * 3 + 4 * 2,
     {}},
    {"more than a quarter behind leaves after four, and per line may too",
     OnePath,
     {{125001, 100000, 110000}},
     0,
     Avx2PerPage,
     4 * 3 + 8 * 2,
     {}},
    {"short chunks are no trials",
     OnePath,
     {{150000, 150000, 10}, {150000, 150000, 200000}},
     3,
     Avx2PerLine,
     3 + 4 * 3 + 8 * 2,
     {}},
    // The AVX2 path's first trial against the fastest first trial of the AVX-512 path's prefetches.
    {"a path more than twice as slow leaves at its first trial, its other prefetches untried",
     TwoPaths,
     {{100000, 130000, 140000, 250000, 90000, 90000}},
     0,
     Avx512PerLine,
     4 + 3 * 3,
     {4, 5}},
    {"a path no more than twice as slow stays, and may win",
     TwoPaths,
     {{100000, 130000, 140000, 200000, 90000, 95000}},
     0,
     Avx2PerPage,
     2 * 6 + 2 * 4 + 8 * 3,
     {}},
    {"the narrower path's loop is taken where it leads by more than a twentieth",
     TwoPaths,
     {{100000, 140000, 100000, 92000, 120000, 96000}},
     0,
     Avx2PerLine,
     2 * 6 + 2 * 5 + 8 * 4,
     {}},
    {"and the widest path's per line stays where it leads by less",
     TwoPaths,
     {{100000, 140000, 100000, 96000, 120000, 97000}},
     0,
     Avx512PerLine,
     4 * 6 + 4 * 5 + 4 * 4,
     {}},
    {"a slow first trial of the first choice makes no path leave",
     TwoPaths,
     {{300000, 100000, 100000, 100000, 100000, 100000}, {100000, 100000, 100000, 100000, 100000, 100000}},
     0,
     Avx512PerLine,
     12 * 6,
     {}},
};

bool SameTuning(ScanTuning a, ScanTuning b) {
    return a.path == b.path && a.prefetch == b.prefetch;
}

TEST(LoopMeasure, TriesEachChoiceInTurnAndKeepsTheFastest) {
    for (const TrialCase& c : TrialCases) {
        LoopTrials trials{};
        std::size_t tries[MostChoices] = {};
        std::vector<std::size_t> order;
        std::size_t chunks = 0;
        while (!trials.measured && chunks < 200) {
            const std::size_t choice = trials.next;
            order.push_back(choice);
            const bool isShort = chunks < c.shortChunks;
            const std::uint64_t cycles = c.cycles[std::min(tries[choice]++, c.cycles.size() - 1)][choice];
            // A short chunk reads a quarter as much in a quarter of the time: as fast, but no trial.
            LoopMeasure::RecordTrial(trials, c.choices, choice, isShort ? Chunk / 4 : Chunk,
                                     isShort ? cycles / 4 : cycles);
            ++chunks;
        }
        EXPECT_EQ(chunks, c.chunks) << c.name;
        EXPECT_TRUE(SameTuning(trials.chosen, c.chosen)) << c.name;
        for (std::size_t i = 0; i < 3 && i < order.size(); ++i) {
            EXPECT_EQ(order[i], i) << c.name << ": the widest path's prefetches first, in order";
        }
        for (const std::size_t untried : c.untried) {
            EXPECT_EQ(std::count(order.begin(), order.end(), untried), 0) << c.name << ": choice " << untried;
        }
    }
}

// The processor's own measurement, through what the image walk asks: the choices it tries, the
// choice kept once made, each loop kind for itself, and nothing left after a reset.
TEST(LoopMeasure, TriesThePathsWorthTryingOnThisProcessor) {
    ResetScannerState();
    const ScanPath widest = PatternScanner::WidestScanPath();
    const LoopChoices& choices = LoopMeasure::TrialChoices();
    ASSERT_EQ(choices.count, widest == ScanPath::Avx512 ? 6U : 3U);
    for (std::size_t i = 0; i < choices.count; ++i) {
        EXPECT_TRUE(
            SameTuning(choices.choice[i], {i < 3 ? widest : ScanPath::Avx2, PrefetchChoiceOrder[i % 3]}))
            << i;
    }
    TryScannerWidestPathOnly(true);
    EXPECT_EQ(LoopMeasure::TrialChoices().count, 3U);
    ResetScannerState();
    EXPECT_EQ(LoopMeasure::TrialChoices().count, choices.count) << "a freshly loaded plugin";
}

TEST(LoopMeasure, KeepsItsChoiceOnceMeasured) {
    ResetScannerState();
    const ScanTuning first = {PatternScanner::WidestScanPath(), Prefetch::PerLine};
    EXPECT_TRUE(SameTuning(LoopMeasure::Chosen(ScanLoop::OnePattern), first)) << "before measuring";
    for (std::size_t chunk = 0;
         chunk < TrialRounds * MostChoices && !LoopMeasure::IsMeasured(ScanLoop::OnePattern); ++chunk) {
        const ScanTuning choice = LoopMeasure::ChunkChoice(ScanLoop::OnePattern);
        LoopMeasure::RecordChunk(ScanLoop::OnePattern, choice, Chunk,
                                 choice.prefetch == Prefetch::None ? 50000 : 90000);
    }
    ASSERT_TRUE(LoopMeasure::IsMeasured(ScanLoop::OnePattern));
    // Both paths' none are as fast: the earlier, the widest path's, is kept.
    const ScanTuning none = {PatternScanner::WidestScanPath(), Prefetch::None};
    for (int later = 0; later < 5; ++later) {
        EXPECT_TRUE(SameTuning(LoopMeasure::ChunkChoice(ScanLoop::OnePattern), none));
        LoopMeasure::RecordChunk(ScanLoop::OnePattern, first, Chunk, 1);
    }
    EXPECT_TRUE(SameTuning(LoopMeasure::Chosen(ScanLoop::OnePattern), none));
    EXPECT_FALSE(LoopMeasure::IsMeasured(ScanLoop::SeveralPatterns)) << "the other loop";
    EXPECT_TRUE(SameTuning(LoopMeasure::Chosen(ScanLoop::SeveralPatterns), first)) << "the other loop";
    ResetScannerState();
    EXPECT_FALSE(LoopMeasure::IsMeasured(ScanLoop::OnePattern)) << "a freshly loaded plugin";
}

// What a tuning leaves Measured is the measured loop's; what it names is its own.
TEST(LoopMeasure, FillsInWhatATuningLeavesToTheMeasurement) {
    ResetScannerState();
    LoopMeasure::TrialsOf(ScanLoop::SeveralPatterns).measured = true;
    LoopMeasure::TrialsOf(ScanLoop::SeveralPatterns).chosen = {ScanPath::Sse2, Prefetch::None};
    const struct {
        ScanTuning tuning;
        ScanTuning loop;
    } cases[] = {
        {{ScanPath::Measured, Prefetch::Measured}, {ScanPath::Sse2, Prefetch::None}},
        {{ScanPath::Measured, Prefetch::PerPage}, {ScanPath::Sse2, Prefetch::PerPage}},
        {{ScanPath::Portable, Prefetch::Measured}, {ScanPath::Portable, Prefetch::None}},
        {{ScanPath::Avx2, Prefetch::PerLine}, {ScanPath::Avx2, Prefetch::PerLine}},
    };
    for (const auto& c : cases) {
        const ScanTuning loop = LoopMeasure::WithMeasured(c.tuning, ScanLoop::SeveralPatterns);
        EXPECT_TRUE(SameTuning(loop, c.loop))
            << static_cast<int>(c.tuning.path) << " " << static_cast<int>(c.tuning.prefetch);
    }
    EXPECT_TRUE(LoopMeasure::LeavesLoopToMeasurement({ScanPath::Measured, Prefetch::Measured}));
    EXPECT_FALSE(LoopMeasure::LeavesLoopToMeasurement({ScanPath::Measured, Prefetch::None}));
    EXPECT_FALSE(LoopMeasure::LeavesLoopToMeasurement({ScanPath::Avx2, Prefetch::Measured}));
    ResetScannerState();
}

} // namespace
