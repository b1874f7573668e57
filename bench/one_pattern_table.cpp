// One pattern: each of the four, planted near the end of each data set and absent, searched by
// Find as the plugin runs it (guarded, the set declared as the host image, the loop measured),
// unguarded over the span, through each loop the measurement chooses between, through another
// path, by the plainest search, and beside memchr and Hyperscan over the same bytes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "hyperscan_beside.h"
#include "machine.h"
#include "reference_find.h"
#include "scanner/pattern_scanner.h"
#include "sections.h"
#include "timing.h"

namespace {

using PatternScanner::Prefetch;
using PatternScanner::ScanPath;

// The planted occurrence starts this far before the end, so that nearly all bytes are read.
constexpr std::size_t PlantFromEnd = 4096;

// The table's other path: where the measured one is the widest, the next narrower, else the widest.
ScanPath PathBeside() {
    const ScanPath widest = PatternScanner::WidestScanPath();
    if (LoopMeasure::Chosen(ScanLoop::OnePattern).path != widest) {
        return widest;
    }
    switch (widest) {
    case ScanPath::Avx512:
        return ScanPath::Avx2;
    case ScanPath::Avx2:
        return ScanPath::Sse2;
    case ScanPath::Sse2:
    case ScanPath::Portable:
    case ScanPath::Measured:
        break;
    }
    return ScanPath::Portable;
}

// The methods run on this processor: the table's, and each of its loops worth trying.
std::vector<Method> MethodsRun() {
    std::vector<Method> methods = {Guarded, Unguarded, OtherPath};
    for (std::size_t i = 0; i < LoopMeasure::TrialChoices().count; ++i) {
        methods.push_back(static_cast<Method>(FirstChoice + static_cast<int>(i)));
    }
    methods.insert(methods.end(), {ByteLoop, Memchr});
    if (HaveHyperscan) {
        methods.push_back(Hyperscan);
    }
    return methods;
}

const std::uint8_t* Search(Method method, const Row& row) {
    const std::uint8_t* begin = row.set->bytes;
    const std::uint8_t* end = begin + row.length;
    const BytePattern& pattern = *Patterns[row.which].pattern;
    switch (method) {
    case Guarded:
        return PatternScanner::Find(pattern);
    case Unguarded:
        return PatternScanner::FindInSpan(begin, end, pattern);
    case OtherPath:
        return PatternScanner::FindInSpanWith(PathBeside(), begin, end, pattern);
    case ByteLoop:
        return ReferenceFind(begin, end, pattern);
    case Memchr:
        return static_cast<const std::uint8_t*>(std::memchr(begin, row.set->absentByte, row.length));
    case Hyperscan:
        return HyperscanFind(row.which, begin, row.length);
    case MethodCount:
        break;
    default:
        return PatternScanner::FindInSpanWith(
            LoopMeasure::TrialChoices().choice[static_cast<std::size_t>(method - FirstChoice)], begin, end,
            pattern);
    }
    return nullptr;
}

// A pass over 16 MiB of the benchmark's own before each timed search of the table, so that each
// starts from the same state of the machine: on a Zen 5 guest a search right after the byte loop
// read about a sixth slower, and one right after Hyperscan 4 to 10 % slower, than after a fast
// pass (the memory's clock comes down while less is asked of it, and takes a while to come up
// again). Not the searched bytes, which the pass would leave in the cache.
constexpr std::size_t LeadInSize = std::size_t{16} << 20;

void LeadIn() {
    static const std::vector<std::uint8_t> bytes(LeadInSize, 0x5A);
    Sink = reinterpret_cast<std::uintptr_t>(std::memchr(bytes.data(), 0xA5, bytes.size()));
}

double MedianGigabytesPerSecond(const Row& row, Method method) {
    return static_cast<double>(row.length) / Median(row.seconds[method]) / 1e9;
}

void PrintTable(const std::vector<Row>& rows) {
    std::printf("\nOne pattern, GB/s, medians (Find: %s)\n", MeasuredChoice(ScanLoop::OnePattern).c_str());
    const std::string other = std::string("Find ") + PathName(PathBeside());
    std::printf("%-22s %-18s %-7s %7s %10s %9s %9s %7s %10s %11s %17s %9s\n", "data set", "pattern", "case",
                "Find", "unguarded", other.c_str(), "byte loop", "memchr", "Hyperscan", "Find/memchr",
                "guarded/unguarded", "Find/loop");
    for (const Row& row : rows) {
        const std::string hyperscan = HyperscanFigure(MedianGigabytesPerSecond(row, Hyperscan));
        std::printf("%-22s %-18s %-7s %7.2f %10.2f %9.2f %9.2f %7.2f %10s %10.2fx %16.2fx %8.2fx\n",
                    row.set->name.c_str(), Patterns[row.which].name, row.found ? "found" : "absent",
                    MedianGigabytesPerSecond(row, Guarded), MedianGigabytesPerSecond(row, Unguarded),
                    MedianGigabytesPerSecond(row, OtherPath), MedianGigabytesPerSecond(row, ByteLoop),
                    MedianGigabytesPerSecond(row, Memchr), hyperscan.c_str(),
                    MedianSpeedRatio(row.seconds[Guarded], row.seconds[Memchr]),
                    MedianSpeedRatio(row.seconds[Guarded], row.seconds[Unguarded]),
                    MedianSpeedRatio(row.seconds[Guarded], row.seconds[ByteLoop]));
    }
}

// Min and median over the rows of the rows' median ratios of `over` to `under`.
Spread OverEveryRow(const std::vector<Row>& rows, Method over, Method under) {
    std::vector<double> ratios;
    for (const Row& row : rows) {
        ratios.push_back(MedianSpeedRatio(row.seconds[over], row.seconds[under]));
    }
    return SpreadOf(ratios);
}

void PrintChoices(const std::vector<Row>& rows) {
    std::printf(
        "\nOne pattern through each loop the measurement chooses between, unguarded over memchr, every "
        "row:\n");
    const LoopChoices& choices = LoopMeasure::TrialChoices();
    const PatternScanner::ScanTuning chosen = LoopMeasure::Chosen(ScanLoop::OnePattern);
    for (std::size_t i = 0; i < choices.count; ++i) {
        const Spread spread =
            OverEveryRow(rows, static_cast<Method>(FirstChoice + static_cast<int>(i)), Memchr);
        const PatternScanner::ScanTuning choice = choices.choice[i];
        const bool measured = LoopMeasure::IsMeasured(ScanLoop::OnePattern) && choice.path == chosen.path &&
                              choice.prefetch == chosen.prefetch;
        std::printf("  %-20s min %.2fx, median %.2fx%s\n", TuningName(choice).c_str(), spread.min,
                    spread.median, measured ? "  (measured fastest)" : "");
    }
}

} // namespace

std::vector<Row> OnePatternRows(std::vector<DataSet>& sets) {
    std::vector<Row> rows;
    for (DataSet& set : sets) {
        for (std::size_t which = 0; which < PatternCount; ++which) {
            for (const bool found : {true, false}) {
                rows.push_back(
                    {&set,
                     which,
                     found,
                     found ? set.size - PlantFromEnd + LengthOf(*Patterns[which].pattern) : set.size,
                     {}});
            }
        }
    }
    return rows;
}

void MeasureRow(Row& row, int repetition) {
    const std::size_t at = row.set->size - PlantFromEnd;
    const BytePattern& pattern = *Patterns[row.which].pattern;
    const std::vector<std::uint8_t> saved =
        row.found ? Plant(*row.set, at, pattern) : std::vector<std::uint8_t>{};
    DeclareHostImage(row.set->bytes, row.length);
    const std::uint8_t* const expected = row.found ? row.set->bytes + at : nullptr;
    const std::vector<Method> methods = MethodsRun();
    for (std::size_t i = 0; i < methods.size(); ++i) {
        const Method method = methods[(i + static_cast<std::size_t>(repetition)) % methods.size()];
        const std::uint8_t* found = nullptr;
        LeadIn();
        row.seconds[method].push_back(Time([&] { found = Search(method, row); }));
        Sink = reinterpret_cast<std::uintptr_t>(found);
        if (found != (method == Memchr ? nullptr : expected)) {
            std::printf("wrong answer: %s, %s, method %d\n", row.set->name.c_str(), Patterns[row.which].name,
                        method);
            std::exit(1);
        }
    }
    if (row.found) {
        Unplant(*row.set, at, saved);
    }
}

void PrintOnePattern(const std::vector<Row>& rows) {
    PrintTable(rows);
    PrintChoices(rows);
    const Spread guard = GuardedOverUnguarded(rows);
    std::printf("\nguarded/unguarded Find: min %.2fx, median %.2fx\n", guard.min, guard.median);
}

Spread FindOverMemchr(const std::vector<Row>& rows) {
    return OverEveryRow(rows, Guarded, Memchr);
}

Spread GuardedOverUnguarded(const std::vector<Row>& rows) {
    return OverEveryRow(rows, Guarded, Unguarded);
}
