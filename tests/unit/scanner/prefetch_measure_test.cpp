// How the scanner chooses its prefetch by measuring: the choices in turn, many rounds each, the
// median trial of each compared, the winner kept (per line unless another clearly leads it);
// each loop for itself.
#include "scanner/prefetch_measure.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "test_seams.h"

namespace {

using PatternScanner::Prefetch;

constexpr std::size_t Chunk = std::size_t{256} << 10;

std::size_t IndexOf(Prefetch prefetch) {
    return prefetch == Prefetch::PerLine ? 0 : prefetch == Prefetch::PerPage ? 1 : 2;
}

struct TrialCase {
    const char* name;
    // What a chunk costs, in cycles, under PerLine, PerPage and None, chunk by chunk of each
    // (the last line holds for the chunks after it).
    std::vector<std::array<std::uint64_t, PrefetchChoices>> cycles;
    std::size_t shortChunks; // the first chunks, which read too little to count
    Prefetch chosen;
    // The chunks measuring takes, short ones included: fewer than every round of every choice
    // where one falls far behind after its first rounds.
    std::size_t chunks;
};

constexpr std::size_t AllRounds = TrialRounds * PrefetchChoices;
// Every choice's first rounds, then every round of the one left.
constexpr std::size_t OneLeft = EarlyRounds * PrefetchChoices;
// ... or of the two left.
constexpr std::size_t TwoLeft = OneLeft + 2 * (TrialRounds - EarlyRounds);

// Per page at 80000 cycles in its first `rounds` rounds and at 130000 after; the others at 100000.
std::vector<std::array<std::uint64_t, PrefetchChoices>> PerPageFastIn(std::size_t rounds) {
    std::vector<std::array<std::uint64_t, PrefetchChoices>> cycles(rounds, {100000, 80000, 100000});
    cycles.push_back({100000, 130000, 100000});
    return cycles;
}

const TrialCase TrialCases[] = {
    {"one per line fastest", {{100000, 150000, 200000}}, 0, Prefetch::PerLine, OneLeft},
    {"one per page fastest", {{150000, 100000, 200000}}, 0, Prefetch::PerPage, OneLeft},
    {"none fastest", {{150000, 200000, 100000}}, 0, Prefetch::None, OneLeft},
    {"the typical trial counts, not one slowed by something else",
     {{120000, 900000, 130000}, {120000, 100000, 130000}},
     0,
     Prefetch::PerPage,
     TwoLeft},
    {"nor one fast by chance",
     {{100000, 50000, 40000}, {100000, 110000, 120000}},
     0,
     Prefetch::PerLine,
     AllRounds},
    {"per page fast in fewer than half the rounds", PerPageFastIn(TrialRounds / 2 - 1), 0, Prefetch::PerLine,
     AllRounds},
    {"per page fast in half the rounds: its median is", PerPageFastIn(TrialRounds / 2), 0, Prefetch::PerPage,
     AllRounds},
    {"equals keep the earlier choice", {{100000, 100000, 100000}}, 0, Prefetch::PerLine, AllRounds},
    {"per line stays unless another leads it by more than a twentieth",
     {{100000, 95001, 96000}},
     0,
     Prefetch::PerLine,
     AllRounds},
    {"a lead of more than a twentieth is taken", {{100000, 96000, 94999}}, 0, Prefetch::None, AllRounds},
    {"the fastest of two that lead is taken", {{100000, 80000, 85000}}, 0, Prefetch::PerPage, AllRounds},
    {"a quarter behind after the first rounds stays in the trials",
     {{100000, 125000, 100000}},
     0,
     Prefetch::PerLine,
     AllRounds},
    {"more than a quarter behind leaves them, and per line may too",
     {{125001, 100000, 110000}},
     0,
     Prefetch::PerPage,
     TwoLeft},
    {"short chunks are no trials",
     {{150000, 150000, 10}, {150000, 150000, 200000}},
     3,
     Prefetch::PerLine,
     3 + TwoLeft},
};

TEST(PrefetchMeasure, TriesEachChoiceInTurnAndKeepsTheFastest) {
    for (const TrialCase& c : TrialCases) {
        ResetScannerState();
        std::size_t tries[PrefetchChoices] = {};
        std::vector<Prefetch> order;
        std::size_t chunks = 0;
        while (!PrefetchMeasure::IsMeasured(ScanLoop::SeveralPatterns) && chunks < 100) {
            const Prefetch choice = PrefetchMeasure::ChunkChoice(ScanLoop::SeveralPatterns);
            order.push_back(choice);
            const std::size_t index = IndexOf(choice);
            const bool isShort = chunks < c.shortChunks;
            const auto& cycles = c.cycles[std::min(tries[index]++, c.cycles.size() - 1)];
            // A short chunk reads a quarter as much in a quarter of the time: as fast, but no trial.
            PrefetchMeasure::RecordChunk(ScanLoop::SeveralPatterns, choice, isShort ? Chunk / 4 : Chunk,
                                         isShort ? cycles[index] / 4 : cycles[index]);
            ++chunks;
        }
        EXPECT_EQ(chunks, c.chunks) << c.name;
        EXPECT_EQ(PrefetchMeasure::Chosen(ScanLoop::SeveralPatterns), c.chosen) << c.name;
        ASSERT_GE(order.size(), 3U) << c.name;
        EXPECT_EQ(order[0], Prefetch::PerLine) << c.name;
        EXPECT_EQ(order[1], Prefetch::PerPage) << c.name;
        EXPECT_EQ(order[2], Prefetch::None) << c.name;
        EXPECT_FALSE(PrefetchMeasure::IsMeasured(ScanLoop::OnePattern)) << c.name << ": the other loop";
    }
    ResetScannerState();
}

TEST(PrefetchMeasure, KeepsItsChoiceOnceMeasured) {
    ResetScannerState();
    EXPECT_EQ(PrefetchMeasure::Chosen(ScanLoop::OnePattern), Prefetch::PerLine) << "before measuring";
    for (std::size_t chunk = 0; chunk < TrialRounds * PrefetchChoices; ++chunk) {
        const Prefetch choice = PrefetchMeasure::ChunkChoice(ScanLoop::OnePattern);
        PrefetchMeasure::RecordChunk(ScanLoop::OnePattern, choice, Chunk,
                                     choice == Prefetch::None ? 50000 : 90000);
    }
    ASSERT_TRUE(PrefetchMeasure::IsMeasured(ScanLoop::OnePattern));
    for (int later = 0; later < 5; ++later) {
        EXPECT_EQ(PrefetchMeasure::ChunkChoice(ScanLoop::OnePattern), Prefetch::None);
        PrefetchMeasure::RecordChunk(ScanLoop::OnePattern, Prefetch::PerLine, Chunk, 1);
    }
    EXPECT_EQ(PrefetchMeasure::Chosen(ScanLoop::OnePattern), Prefetch::None);
    EXPECT_EQ(PrefetchMeasure::Chosen(ScanLoop::SeveralPatterns), Prefetch::PerLine) << "the other loop";
    ResetScannerState();
    EXPECT_FALSE(PrefetchMeasure::IsMeasured(ScanLoop::OnePattern)) << "a freshly loaded plugin";
}

} // namespace
