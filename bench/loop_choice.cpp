// What measuring the loop costs the first search, and what it chooses: each loop kind's search of
// the code image from a fresh plugin, one pattern near its end or all four, whose first chunks
// are the measurement's trials; measuring every loop worth trying, and beside it the widest
// path's prefetches alone (what trying the narrower path costs and wins); and the loop
// the last fresh search chose, fixed, which measures nothing. Against memchr over the whole
// image, each search between two memchr passes, the three interleaved.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "machine.h"
#include "scanner/pattern_scanner.h"
#include "sections.h"
#include "test_seams.h"
#include "timing.h"

namespace {

using PatternScanner::ScanTuning;

enum Way { EveryLoop, WidestPathOnly, ChosenFixed, WayCount };

// The pattern searched alone: one of the four, planted where the table plants it.
constexpr std::size_t AlonePattern = 1;
constexpr std::size_t AloneFromEnd = 4096;

struct KindRun {
    bool four;
    std::vector<double> seconds[WayCount];
    std::vector<double> memchrBeside[WayCount];
    std::map<std::string, int> chosen[WayCount];
};

// One search of the kind through the way; false on a wrong answer.
bool SearchOnce(const DataSet& set, bool four, Way way, ScanTuning fixed) {
    if (four) {
        const std::uint8_t* found[PatternCount] = {};
        if (way == ChosenFixed) {
            PatternScanner::FindEachWith(fixed, AllPatterns, found, PatternCount);
        } else {
            PatternScanner::FindEach(AllPatterns, found, PatternCount);
        }
        for (std::size_t p = 0; p < PatternCount; ++p) {
            if (found[p] != set.bytes + set.size - FourFromEnd[p]) {
                return false;
            }
        }
        return true;
    }
    const BytePattern* const patterns[] = {Patterns[AlonePattern].pattern};
    const std::uint8_t* found = nullptr;
    if (way == ChosenFixed) {
        PatternScanner::FindEachWith(fixed, patterns, &found, 1);
    } else {
        found = PatternScanner::Find(*patterns[0]);
    }
    return found == set.bytes + set.size - AloneFromEnd;
}

void MeasureKind(DataSet& set, KindRun& run, int repetitions) {
    const ScanLoop loop = run.four ? ScanLoop::SeveralPatterns : ScanLoop::OnePattern;
    const std::vector<std::vector<std::uint8_t>> saved =
        run.four ? PlantFour(set)
                 : std::vector<std::vector<std::uint8_t>>{
                       Plant(set, set.size - AloneFromEnd, *Patterns[AlonePattern].pattern)};
    DeclareHostImage(set.bytes, set.size);
    ScanTuning last = LoopMeasure::Chosen(loop);
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        for (int i = 0; i < WayCount; ++i) {
            const auto way = static_cast<Way>((i + repetition) % WayCount);
            const double before = MemchrPass(set);
            if (way != ChosenFixed) {
                ResetScannerState();
                TryScannerWidestPathOnly(way == WidestPathOnly);
            }
            bool right = false;
            run.seconds[way].push_back(Time([&] { right = SearchOnce(set, run.four, way, last); }));
            run.memchrBeside[way].push_back((before + MemchrPass(set)) / 2);
            if (!right) {
                std::printf("wrong answer: the loop's measurement, %s, way %d\n", run.four ? "four" : "one",
                            way);
                std::exit(1);
            }
            if (way != ChosenFixed) {
                ++run.chosen[way][TuningName(LoopMeasure::Chosen(loop))];
                last = way == EveryLoop ? LoopMeasure::Chosen(loop) : last;
            }
        }
    }
    if (run.four) {
        UnplantFour(set, saved);
    } else {
        Unplant(set, set.size - AloneFromEnd, saved[0]);
    }
}

std::string Tally(const std::map<std::string, int>& chosen) {
    std::string text;
    for (const auto& [name, times] : chosen) {
        text += (text.empty() ? "" : "; ") + name + " " + std::to_string(times);
    }
    return text;
}

} // namespace

void MeasureLoopChoice(DataSet& set, int repetitions) {
    KindRun runs[] = {{false, {}, {}, {}}, {true, {}, {}, {}}};
    for (KindRun& run : runs) {
        MeasureKind(set, run, repetitions);
    }
    ResetScannerState();
    std::printf("\nThe loop measured on a fresh plugin, %d repetitions: the first search of the code image "
                "measuring\n"
                "every loop worth trying, measuring the widest path's prefetches alone, and through the loop "
                "chosen,\n"
                "fixed, in memchr passes; and the time of the first over each of the others\n",
                repetitions);
    std::printf("  %-13s %11s %16s %13s %18s %17s\n", "search", "every loop", "widest path only",
                "chosen, fixed", "every/widest only", "every/chosen fixed");
    for (const KindRun& run : runs) {
        double passes[WayCount];
        for (int way = 0; way < WayCount; ++way) {
            passes[way] = 1.0 / MedianSpeedRatio(run.seconds[way], run.memchrBeside[way]);
        }
        std::printf("  %-13s %11.2f %16.2f %13.2f %17.3fx %17.3fx\n",
                    run.four ? "four patterns" : "one pattern", passes[EveryLoop], passes[WidestPathOnly],
                    passes[ChosenFixed],
                    MedianSpeedRatio(run.seconds[WidestPathOnly], run.seconds[EveryLoop]),
                    MedianSpeedRatio(run.seconds[ChosenFixed], run.seconds[EveryLoop]));
    }
    for (const KindRun& run : runs) {
        std::printf("  chosen, %s: %s; the widest path only: %s\n",
                    run.four ? "four patterns" : "one pattern", Tally(run.chosen[EveryLoop]).c_str(),
                    Tally(run.chosen[WidestPathOnly]).c_str());
    }
}
