// How fast the pattern scanner reads memory, beside the plainest search and memchr over the
// same bytes (the speed at which one core can read, and so the practical limit), and, where the
// benchmark was built with it, Intel's Hyperscan, a multi-literal and regular-expression engine
// whose literal filter is the nibble-table technique the scanner's filter of several patterns
// uses. Two data sets, each ending at a no-access page: 128 MiB of pseudo-random bytes and a real
// x86-64 code image; each pattern once planted near the end and once absent. Then the pass the
// player waits for (all four patterns over the code image) under each prefetch choice, the
// searches of slices of the code image that stay in the second- and third-level caches, and
// what a call costs before it reads anything.
//
// A measurement, not a best case: the process pins itself to one core, every repetition runs
// every method on every row one after the other (the order turning from one repetition to the
// next), and each figure is the median of the repetitions (9 unless a number is given as the
// first argument; fewer than 9 are not taken). Ratios are medians of the ratios within each
// repetition, so that the load of a shared machine falls on both sides alike; the load average
// is printed at the start and the end.
#include <sched.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cpuid.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#ifdef HELICREW_BENCH_HYPERSCAN
#include <hs/hs.h>
#endif

#include "platform/platform.h"
#include "probes/code_pattern_cache.h"
#include "probes/code_patterns.h"
#include "processor_identity.h"
#include "reference_find.h"
#include "scanner/pattern_scanner.h"
#include "scanner/prefetch_measure.h"
#include "sim_pages.h"
#include "sim_platform.h"
#include "test_seams.h"

namespace {

using PatternScanner::Prefetch;
using PatternScanner::ScanPath;

constexpr std::size_t RandomSize = std::size_t{128} << 20;
// The planted occurrence starts this far before the end, so that nearly all bytes are read.
constexpr std::size_t PlantFromEnd = 4096;
constexpr int LeastRepetitions = 9;
const char* const CodeImagePath = "/usr/lib/x86_64-linux-gnu/libLLVM-14.so.1";
const char* const CodeImageName = "libLLVM-14.so.1";
// The best public SIMD signature scanner, measured outside this project on an AMD EPYC of the
// Zen 2 generation, over 1 MiB and 256 KiB slices of code with nothing found.
constexpr double PublicScannerLow = 45.0;
constexpr double PublicScannerHigh = 52.0;
#ifdef HELICREW_BENCH_HYPERSCAN
constexpr bool HaveHyperscan = true;
#else
constexpr bool HaveHyperscan = false;
#endif

struct NamedPattern {
    const char* name;
    const BytePattern* pattern;
};

const NamedPattern Patterns[] = {
    {"resolver", &ResolverPattern},
    {"rappel permission", &RappelPermissionPattern.pattern},
    {"weapon block", &WeaponBlockPattern.pattern},
    {"weapon-info table", &WeaponInfoTablePattern.pattern},
};
constexpr std::size_t PatternCount = std::size(Patterns);

const BytePattern* const AllPatterns[] = {&ResolverPattern, &RappelPermissionPattern.pattern,
                                          &WeaponBlockPattern.pattern, &WeaponInfoTablePattern.pattern};

std::size_t LengthOf(const BytePattern& pattern) {
    return std::strlen(pattern.mask);
}

volatile std::uintptr_t Sink;

template <typename Action>
double Time(Action action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// How many times faster `over` ran than `under`, repetition by repetition, as a median.
double MedianSpeedRatio(const std::vector<double>& over, const std::vector<double>& under) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < over.size() && i < under.size(); ++i) {
        ratios.push_back(under[i] / over[i]);
    }
    return Median(ratios);
}

// A figure of Hyperscan's, or "-" where the benchmark was built without it.
std::string HyperscanFigure(double value) {
    char text[32] = "-";
    if (HaveHyperscan) {
        std::snprintf(text, sizeof text, "%.2f", value);
    }
    return text;
}

struct Spread {
    double min;
    double median;
};

Spread SpreadOf(std::vector<double> values) {
    return {values.empty() ? 0.0 : *std::min_element(values.begin(), values.end()), Median(values)};
}

// ---- Hyperscan, where the benchmark was built with it ----------------------------------------

#ifdef HELICREW_BENCH_HYPERSCAN
// A pattern as the expression Hyperscan compiles: each fixed byte as \xHH, each wildcard as a
// dot that also matches a line break.
std::string ExpressionOf(const BytePattern& pattern) {
    std::string expression;
    for (std::size_t i = 0; i < LengthOf(pattern); ++i) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "\\x%02X", pattern.bytes[i]);
        expression += pattern.mask[i] == '?' ? std::string(".") : std::string(byte);
    }
    return expression;
}

struct Hyperscan {
    hs_database_t* one[PatternCount] = {};
    hs_database_t* four = nullptr;
    hs_scratch_t* scratch = nullptr;
};

// The patterns AllPatterns[first, first + count), each reported by its index there.
hs_database_t* CompileHyperscan(std::size_t first, std::size_t count) {
    std::vector<std::string> expressions;
    std::vector<const char*> texts;
    std::vector<unsigned int> flags;
    std::vector<unsigned int> ids;
    for (std::size_t i = first; i < first + count; ++i) {
        expressions.push_back(ExpressionOf(*AllPatterns[i]));
        flags.push_back(HS_FLAG_DOTALL | HS_FLAG_SINGLEMATCH);
        ids.push_back(static_cast<unsigned int>(i));
    }
    for (const std::string& expression : expressions) {
        texts.push_back(expression.c_str());
    }
    hs_database_t* database = nullptr;
    hs_compile_error_t* error = nullptr;
    if (hs_compile_multi(texts.data(), flags.data(), ids.data(), static_cast<unsigned int>(count),
                         HS_MODE_BLOCK, nullptr, &database, &error) != HS_SUCCESS) {
        std::printf("Hyperscan cannot compile the patterns: %s\n", error->message);
        std::exit(1);
    }
    return database;
}

Hyperscan& HyperscanDatabases() {
    static Hyperscan hyperscan = [] {
        Hyperscan made;
        for (std::size_t i = 0; i < PatternCount; ++i) {
            made.one[i] = CompileHyperscan(i, 1);
            hs_alloc_scratch(made.one[i], &made.scratch);
        }
        made.four = CompileHyperscan(0, PatternCount);
        hs_alloc_scratch(made.four, &made.scratch);
        return made;
    }();
    return hyperscan;
}

// The lowest match of each pattern: Hyperscan reports where a match ends, and every pattern has
// one length.
struct HyperscanMatches {
    const std::uint8_t* base;
    const std::uint8_t* starts[PatternCount];
    std::size_t found;
    std::size_t wanted;
};

int OnHyperscanMatch(unsigned int id, unsigned long long, unsigned long long to, unsigned int,
                     void* context) {
    HyperscanMatches& matches = *static_cast<HyperscanMatches*>(context);
    if (matches.starts[id] == nullptr) {
        matches.starts[id] = matches.base + to - LengthOf(*AllPatterns[id]);
        ++matches.found;
    }
    return matches.found == matches.wanted ? 1 : 0;
}

HyperscanMatches HyperscanScan(hs_database_t* database, std::size_t wanted, const std::uint8_t* begin,
                               std::size_t size) {
    HyperscanMatches matches{begin, {}, 0, wanted};
    hs_scan(database, reinterpret_cast<const char*>(begin), static_cast<unsigned int>(size), 0,
            HyperscanDatabases().scratch, OnHyperscanMatch, &matches);
    return matches;
}

// Hyperscan's answer for the pattern with index `which` of AllPatterns.
const std::uint8_t* HyperscanFind(std::size_t which, const std::uint8_t* begin, std::size_t size) {
    const HyperscanMatches matches = HyperscanScan(HyperscanDatabases().one[which], 1, begin, size);
    return matches.starts[which];
}

void HyperscanFindFour(const std::uint8_t* begin, std::size_t size, const std::uint8_t** found) {
    const HyperscanMatches matches = HyperscanScan(HyperscanDatabases().four, PatternCount, begin, size);
    std::copy(std::begin(matches.starts), std::end(matches.starts), found);
}
#else
const std::uint8_t* HyperscanFind(std::size_t, const std::uint8_t*, std::size_t) {
    return nullptr;
}

void HyperscanFindFour(const std::uint8_t*, std::size_t, const std::uint8_t**) {}
#endif

// ---- The data sets ---------------------------------------------------------------------------

// Bytes in memory of their own that end right at a no-access page, as an image's last section
// may: a read past the end faults.
struct DataSet {
    std::string name;
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::uint8_t absentByte = 0; // a value that does not occur in the bytes, for memchr
};

std::uint8_t* AllocateEndingAtNoAccessPage(std::size_t size) {
    const std::size_t pages = (size + SimPageSize - 1) / SimPageSize;
    std::uint8_t* const base = SimAllocatePages(pages + 1);
    if (base == nullptr || !SimProtectPages(base + pages * SimPageSize, 1, SimPageAccess::None)) {
        std::printf("cannot map %zu bytes before a no-access page\n", size);
        std::exit(1);
    }
    return base + (pages * SimPageSize - size);
}

void FillRandom(std::uint8_t* bytes, std::size_t size) {
    std::uint64_t state = 0x9E3779B97F4A7C15;
    for (std::size_t i = 0; i < size; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(&bytes[i], &state, std::min<std::size_t>(8, size - i));
    }
}

bool OccursInAPattern(std::uint8_t value) {
    for (const NamedPattern& named : Patterns) {
        for (std::size_t i = 0; i < LengthOf(*named.pattern); ++i) {
            if (named.pattern->mask[i] != '?' && named.pattern->bytes[i] == value) {
                return true;
            }
        }
    }
    return false;
}

// Makes the data fit for the measurement: the rarest value that no pattern uses is removed,
// for memchr to look for, and every natural occurrence of a pattern is broken, so that
// "absent" means absent and "found" finds the planted one.
std::uint8_t Prepare(std::uint8_t* bytes, std::size_t size) {
    std::size_t counts[256] = {};
    for (std::size_t i = 0; i < size; ++i) {
        ++counts[bytes[i]];
    }
    int rarest = -1;
    for (int value = 0; value < 256; ++value) {
        if (!OccursInAPattern(static_cast<std::uint8_t>(value)) &&
            (rarest < 0 || counts[value] < counts[rarest])) {
            rarest = value;
        }
    }
    const auto absent = static_cast<std::uint8_t>(rarest);
    const auto replacement = static_cast<std::uint8_t>(absent ^ 1);
    std::replace(bytes, bytes + size, absent, replacement);
    for (const NamedPattern& named : Patterns) {
        while (const std::uint8_t* match = ReferenceFind(bytes, bytes + size, *named.pattern)) {
            bytes[match - bytes] ^= 0x40;
        }
    }
    return absent;
}

std::vector<DataSet> MakeDataSets() {
    std::vector<DataSet> sets;
    DataSet random{"random 128 MiB", AllocateEndingAtNoAccessPage(RandomSize), RandomSize, 0};
    FillRandom(random.bytes, random.size);
    sets.push_back(random);
    std::ifstream in(CodeImagePath, std::ios::binary);
    const std::vector<char> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (image.empty()) {
        std::printf("Skipping the code image data set: %s not found.\n", CodeImagePath);
    } else {
        DataSet code{std::string("code ") + CodeImageName, AllocateEndingAtNoAccessPage(image.size()),
                     image.size(), 0};
        std::memcpy(code.bytes, image.data(), image.size());
        sets.push_back(code);
    }
    for (DataSet& set : sets) {
        set.absentByte = Prepare(set.bytes, set.size);
    }
    return sets;
}

// Writes the pattern at `at` (wildcards as 0xA5) and answers what was there before.
std::vector<std::uint8_t> Plant(DataSet& set, std::size_t at, const BytePattern& pattern) {
    std::vector<std::uint8_t> saved(set.bytes + at, set.bytes + at + LengthOf(pattern));
    for (std::size_t i = 0; i < LengthOf(pattern); ++i) {
        set.bytes[at + i] = pattern.mask[i] == '?' ? 0xA5 : pattern.bytes[i];
    }
    return saved;
}

void Unplant(DataSet& set, std::size_t at, const std::vector<std::uint8_t>& saved) {
    std::memcpy(set.bytes + at, saved.data(), saved.size());
}

// The searched range as the scanner's Find sees it: the host image, one readable region.
void DeclareHostImage(const std::uint8_t* bytes, std::size_t size) {
    SimPlatform::Reset();
    SimPlatform::SetHostImage(bytes, static_cast<std::uint32_t>(size));
    SimPlatform::AddRegion(bytes, size, true, false);
}

// ---- One pattern: the table --------------------------------------------------------------------

enum Method {
    Guarded,
    Unguarded,
    Narrower,
    PerLine,
    PerPage,
    NoPrefetch,
    ByteLoop,
    Memchr,
    Hyperscan,
    MethodCount
};

constexpr int MethodsRun = HaveHyperscan ? MethodCount : MethodCount - 1;

// What one search of a row reads: the bytes up to the end of the planted occurrence, or all.
struct Row {
    DataSet* set;
    std::size_t which; // index into Patterns
    bool found;
    std::size_t length;
    std::vector<double> seconds[MethodCount];
};

// The path below the chosen one, for the table's comparison.
ScanPath NarrowerPath() {
    switch (PatternScanner::ChosenScanPath()) {
    case ScanPath::Avx512:
        return ScanPath::Avx2;
    case ScanPath::Avx2:
        return ScanPath::Sse2;
    case ScanPath::Sse2:
    case ScanPath::Portable:
        break;
    }
    return ScanPath::Portable;
}

const std::uint8_t* Search(Method method, const Row& row) {
    const std::uint8_t* begin = row.set->bytes;
    const std::uint8_t* end = begin + row.length;
    const BytePattern& pattern = *Patterns[row.which].pattern;
    const auto tuned = [&](Prefetch prefetch) {
        return PatternScanner::FindInSpanWith({PatternScanner::ChosenScanPath(), prefetch}, begin, end,
                                              pattern);
    };
    switch (method) {
    case Guarded:
        return PatternScanner::Find(pattern);
    case Unguarded:
        return PatternScanner::FindInSpan(begin, end, pattern);
    case Narrower:
        return PatternScanner::FindInSpanWith(NarrowerPath(), begin, end, pattern);
    case PerLine:
        return tuned(Prefetch::PerLine);
    case PerPage:
        return tuned(Prefetch::PerPage);
    case NoPrefetch:
        return tuned(Prefetch::None);
    case ByteLoop:
        return ReferenceFind(begin, end, pattern);
    case Memchr:
        return static_cast<const std::uint8_t*>(std::memchr(begin, row.set->absentByte, row.length));
    case Hyperscan:
        return HyperscanFind(row.which, begin, row.length);
    case MethodCount:
        break;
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

void MeasureRow(Row& row, int repetition) {
    const std::size_t at = row.set->size - PlantFromEnd;
    const BytePattern& pattern = *Patterns[row.which].pattern;
    const std::vector<std::uint8_t> saved =
        row.found ? Plant(*row.set, at, pattern) : std::vector<std::uint8_t>{};
    DeclareHostImage(row.set->bytes, row.length);
    const std::uint8_t* const expected = row.found ? row.set->bytes + at : nullptr;
    for (int i = 0; i < MethodsRun; ++i) {
        const auto method = static_cast<Method>((i + repetition) % MethodsRun);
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

double MedianGigabytesPerSecond(const Row& row, Method method) {
    return static_cast<double>(row.length) / Median(row.seconds[method]) / 1e9;
}

const char* PrefetchName(Prefetch prefetch) {
    switch (prefetch) {
    case Prefetch::PerLine:
        return "per line";
    case Prefetch::PerPage:
        return "per page";
    case Prefetch::None:
        return "none";
    case Prefetch::Measured:
        return "measured";
    }
    return "?";
}

const char* PathName(ScanPath path) {
    switch (path) {
    case ScanPath::Avx512:
        return "AVX-512";
    case ScanPath::Avx2:
        return "AVX2";
    case ScanPath::Sse2:
        return "SSE2";
    case ScanPath::Portable:
        break;
    }
    return "portable";
}

// The measured choice of a loop, or what runs until it is measured.
std::string MeasuredChoice(ScanLoop loop) {
    return std::string(PrefetchName(PrefetchMeasure::Chosen(loop))) +
           (PrefetchMeasure::IsMeasured(loop) ? " (measured)" : " (not measured yet)");
}

void PrintTable(const std::vector<Row>& rows) {
    std::printf("\nOne pattern, GB/s, medians (Find: %s path, prefetch %s)\n",
                PathName(PatternScanner::ChosenScanPath()), MeasuredChoice(ScanLoop::OnePattern).c_str());
    const std::string narrower = std::string("Find ") + PathName(NarrowerPath());
    std::printf("%-22s %-18s %-7s %7s %10s %9s %9s %7s %10s %11s %17s %9s\n", "data set", "pattern", "case",
                "Find", "unguarded", narrower.c_str(), "byte loop", "memchr", "Hyperscan", "Find/memchr",
                "guarded/unguarded", "Find/loop");
    for (const Row& row : rows) {
        const std::string hyperscan = HyperscanFigure(MedianGigabytesPerSecond(row, Hyperscan));
        std::printf("%-22s %-18s %-7s %7.2f %10.2f %9.2f %9.2f %7.2f %10s %10.2fx %16.2fx %8.2fx\n",
                    row.set->name.c_str(), Patterns[row.which].name, row.found ? "found" : "absent",
                    MedianGigabytesPerSecond(row, Guarded), MedianGigabytesPerSecond(row, Unguarded),
                    MedianGigabytesPerSecond(row, Narrower), MedianGigabytesPerSecond(row, ByteLoop),
                    MedianGigabytesPerSecond(row, Memchr), hyperscan.c_str(),
                    MedianSpeedRatio(row.seconds[Guarded], row.seconds[Memchr]),
                    MedianSpeedRatio(row.seconds[Guarded], row.seconds[Unguarded]),
                    MedianSpeedRatio(row.seconds[Guarded], row.seconds[ByteLoop]));
    }
}

void PrintPrefetchChoices(const std::vector<Row>& rows) {
    std::printf("\nOne pattern under each prefetch, the %s path unguarded over memchr, every row:\n",
                PathName(PatternScanner::ChosenScanPath()));
    for (const auto& [method, prefetch] : {std::pair{PerLine, Prefetch::PerLine},
                                           {PerPage, Prefetch::PerPage},
                                           {NoPrefetch, Prefetch::None}}) {
        std::vector<double> ratios;
        for (const Row& row : rows) {
            ratios.push_back(MedianSpeedRatio(row.seconds[method], row.seconds[Memchr]));
        }
        const Spread spread = SpreadOf(ratios);
        const bool chosen = PrefetchMeasure::IsMeasured(ScanLoop::OnePattern) &&
                            PrefetchMeasure::Chosen(ScanLoop::OnePattern) == prefetch;
        std::printf("  %-8s min %.2fx, median %.2fx%s\n", PrefetchName(prefetch), spread.min, spread.median,
                    chosen ? "  (measured fastest)" : "");
    }
}

// ---- Four patterns, one pass ---------------------------------------------------------------------

// Where the four patterns are planted for the passes over the code image: near its end, before
// it by these many bytes.
constexpr std::size_t FourFromEnd[PatternCount] = {4096, 3072, 2048, 1024};

// Plants the four and answers what was there before.
std::vector<std::vector<std::uint8_t>> PlantFour(DataSet& set) {
    std::vector<std::vector<std::uint8_t>> saved;
    for (std::size_t i = 0; i < PatternCount; ++i) {
        saved.push_back(Plant(set, set.size - FourFromEnd[i], *Patterns[i].pattern));
    }
    return saved;
}

void UnplantFour(DataSet& set, const std::vector<std::vector<std::uint8_t>>& saved) {
    for (std::size_t i = PatternCount; i-- > 0;) {
        Unplant(set, set.size - FourFromEnd[i], saved[i]);
    }
}

// One memchr pass over the whole set, timed.
double MemchrPass(const DataSet& set) {
    return Time(
        [&] { Sink = reinterpret_cast<std::uintptr_t>(std::memchr(set.bytes, set.absentByte, set.size)); });
}

// The pass the player waits for: all four patterns, all near the end of the code image, in one
// pass over it as the plugin runs it (guarded, the image declared as the host's), under each
// prefetch choice and with the prefetch measured on a fresh plugin, against memchr over the whole
// image. Each search sits between two memchr passes, whose mean it is compared with, so that a
// change of the machine's load during the repetition falls on both sides.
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

// The first use of the probes: every pattern unknown, all four near the end of the code image,
// one pass over it from a fresh plugin, against memchr over the whole image; and, for comparison,
// four searches. A repetition is short, so three times as many are taken.
void MeasureFirstUse(DataSet& set, int repetitions) {
    const std::vector<std::vector<std::uint8_t>> saved = PlantFour(set);
    DeclareHostImage(set.bytes, set.size);
    std::vector<double> onePass;
    std::vector<double> separate;
    std::vector<double> memchrBeside;
    std::vector<double> memchrBesideSeparate;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        const double before = MemchrPass(set);
        ResetProbeState();
        onePass.push_back(Time([] { Sink = reinterpret_cast<std::uintptr_t>(GetResolver()); }));
        memchrBeside.push_back((before + MemchrPass(set)) / 2);
        if (ProbeCache.rappelFlagOffset == 0 || ProbeCache.weaponBlockOffset == 0 ||
            ProbeCache.weaponInfoTableAddress == nullptr || ProbeCache.resolver == nullptr) {
            std::printf("the first use did not find all four patterns\n");
            std::exit(1);
        }
        const double beforeSeparate = MemchrPass(set);
        separate.push_back(Time([] {
            for (const NamedPattern& named : Patterns) {
                Sink = reinterpret_cast<std::uintptr_t>(PatternScanner::Find(*named.pattern));
            }
        }));
        memchrBesideSeparate.push_back((beforeSeparate + MemchrPass(set)) / 2);
    }
    UnplantFour(set, saved);
    std::printf("\nfirst use, four separate searches: %.2f memchr passes\n",
                1.0 / MedianSpeedRatio(separate, memchrBesideSeparate));
    std::printf("first use, all four patterns: %.2f memchr passes\n",
                1.0 / MedianSpeedRatio(onePass, memchrBeside));
}

// ---- In cache ----------------------------------------------------------------------------------

// Slices of the code image (nothing found) searched again and again, so that they stay in the
// second-level cache (256 KiB) or the third (1 MiB): the pattern's Find as the plugin runs it
// (guarded, the slice declared as the host image), the same search unguarded, and memchr,
// interleaved; then Hyperscan beside memchr on its own, since a method run right after it came out
// a fifth slower at 1 MiB, whichever it was. Each figure is the median over the repetitions of
// the mean of many calls, each batch of calls after one untimed call.
using InCacheMethods = std::vector<std::function<const void*()>>;

std::vector<double> InCacheRates(const InCacheMethods& methods, std::size_t slice, int repetitions) {
    const int calls = static_cast<int>((std::size_t{64} << 20) / slice);
    std::vector<std::vector<double>> seconds(methods.size());
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        for (std::size_t i = 0; i < methods.size(); ++i) {
            const std::size_t m = (i + static_cast<std::size_t>(repetition)) % methods.size();
            Sink = reinterpret_cast<std::uintptr_t>(methods[m]());
            seconds[m].push_back(Time([&] {
                                     for (int call = 0; call < calls; ++call) {
                                         Sink = reinterpret_cast<std::uintptr_t>(methods[m]());
                                     }
                                 }) /
                                 calls);
        }
    }
    std::vector<double> rates;
    for (const std::vector<double>& each : seconds) {
        rates.push_back(static_cast<double>(slice) / Median(each) / 1e9);
    }
    return rates;
}

void MeasureInCache(const DataSet& set, int repetitions) {
    std::printf(
        "\nIn cache: slices of the code image, nothing found, GB/s, medians; the best public SIMD signature\n"
        "scanner, measured outside this project on a Zen 2 over such slices: %.0f to %.0f GB/s\n",
        PublicScannerLow, PublicScannerHigh);
    std::printf("%-10s %-18s %7s %10s %7s %12s %10s %7s\n", "slice", "pattern", "Find", "unguarded", "memchr",
                "Find/public", "Hyperscan", "memchr");
    for (const std::size_t slice : {std::size_t{256} << 10, std::size_t{1} << 20}) {
        const std::uint8_t* const begin = set.bytes + set.size / 2;
        for (std::size_t which = 0; which < PatternCount; ++which) {
            const BytePattern& pattern = *Patterns[which].pattern;
            DeclareHostImage(begin, slice);
            const auto memchrSlice = [&] { return std::memchr(begin, set.absentByte, slice); };
            const std::vector<double> ours = InCacheRates(
                {[&] { return PatternScanner::Find(pattern); },
                 [&] { return PatternScanner::FindInSpan(begin, begin + slice, pattern); }, memchrSlice},
                slice, repetitions);
            const std::vector<double> theirs =
                HaveHyperscan
                    ? InCacheRates({[&] { return HyperscanFind(which, begin, slice); }, memchrSlice}, slice,
                                   repetitions)
                    : std::vector<double>{0, 0};
            std::printf("%-10s %-18s %7.2f %10.2f %7.2f %6.2f-%.2fx %10s %7s\n",
                        slice == (std::size_t{256} << 10) ? "256 KiB" : "1 MiB", Patterns[which].name,
                        ours[0], ours[1], ours[2], ours[0] / PublicScannerHigh, ours[0] / PublicScannerLow,
                        HyperscanFigure(theirs[0]).c_str(), HyperscanFigure(theirs[1]).c_str());
        }
    }
}

// ---- Set-up per call -------------------------------------------------------------------------------

// What a call costs before it reads anything: calls over an image of 256 bytes of code (nothing
// found), where the reading itself takes a few nanoseconds; guarded as the plugin calls it, and
// unguarded over the same span. The mean of many calls; one sample of each method per repetition
// of the one-pattern table, so that the samples spread over the whole run and their median is
// not that of the few seconds in which another tenant of a shared machine took the core.
constexpr std::size_t SetUpMethods = 4;
using SetUpSamples = std::array<std::vector<double>, SetUpMethods>;

void SampleSetUp(const DataSet& set, SetUpSamples& samples, int repetition) {
    constexpr std::size_t Tiny = 256;
    constexpr int Calls = 20000;
    const std::uint8_t* const begin = set.bytes + set.size / 3;
    DeclareHostImage(begin, Tiny);
    const std::function<void()> methods[SetUpMethods] = {
        [] {
            for (const BytePattern* pattern : AllPatterns) {
                Sink = reinterpret_cast<std::uintptr_t>(PatternScanner::Find(*pattern));
            }
        },
        [] {
            const std::uint8_t* found[PatternCount];
            PatternScanner::FindEach(AllPatterns, found, PatternCount);
            Sink = reinterpret_cast<std::uintptr_t>(found[0]);
        },
        [begin] {
            for (const BytePattern* pattern : AllPatterns) {
                Sink = reinterpret_cast<std::uintptr_t>(
                    PatternScanner::FindInSpan(begin, begin + Tiny, *pattern));
            }
        },
        [begin] {
            const std::uint8_t* found[PatternCount];
            PatternScanner::FindEachInSpanWith({PatternScanner::ChosenScanPath(), Prefetch::Measured}, begin,
                                               begin + Tiny, AllPatterns, found, PatternCount);
            Sink = reinterpret_cast<std::uintptr_t>(found[0]);
        },
    };
    for (std::size_t i = 0; i < SetUpMethods; ++i) {
        const std::size_t m = (i + static_cast<std::size_t>(repetition)) % SetUpMethods;
        samples[m].push_back(Time([&] {
                                 for (int call = 0; call < Calls; ++call) {
                                     methods[m]();
                                 }
                             }) /
                             Calls);
    }
}

void PrintSetUp(const SetUpSamples& samples) {
    std::printf("\nSet-up per call, over an image of 256 bytes of code (nothing found), medians of samples"
                " spread over the run:\n");
    std::printf("  Find, one pattern:        %6.1f ns (unguarded over the span: %.1f ns)\n",
                Median(samples[0]) / PatternCount * 1e9, Median(samples[2]) / PatternCount * 1e9);
    std::printf("  FindEach, four patterns:  %6.1f ns (unguarded over the span: %.1f ns)\n",
                Median(samples[1]) * 1e9, Median(samples[3]) * 1e9);
}

// ---- The machine -----------------------------------------------------------------------------------

std::string ProcessorName() {
    unsigned int words[12] = {};
    for (unsigned int leaf = 0; leaf < 3; ++leaf) {
        __get_cpuid(0x80000002 + leaf, &words[4 * leaf], &words[4 * leaf + 1], &words[4 * leaf + 2],
                    &words[4 * leaf + 3]);
    }
    char name[49] = {};
    std::memcpy(name, words, 48);
    std::string text = name;
    text.erase(0, text.find_first_not_of(' '));
    return text.empty() ? "unknown processor" : text;
}

std::string ProcessorIdentityText() {
    const ProcessorIdentity identity = IdentifyProcessor();
    char text[64];
    std::snprintf(text, sizeof text, "%s, family 0x%X, model 0x%X", identity.vendor, identity.family,
                  identity.model);
    return text;
}

// The system's load average (1, 5 and 15 minutes), as /proc/loadavg has it.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double one = 0;
    double five = 0;
    double fifteen = 0;
    if (!(in >> one >> five >> fifteen)) {
        return "unknown";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", one, five, fifteen);
    return text;
}

int PinToOneCore() {
    const int core = sched_getcpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(static_cast<std::size_t>(core), &set);
    return sched_setaffinity(0, sizeof set, &set) == 0 ? core : -1;
}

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
    SetUpSamples setUp;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        for (Row& row : rows) {
            MeasureRow(row, repetition);
        }
        if (sets.size() > 1) {
            SampleSetUp(sets[1], setUp, repetition);
        }
    }
    PrintTable(rows);
    PrintPrefetchChoices(rows);
    std::vector<double> findOverMemchr;
    std::vector<double> guardedOverUnguarded;
    for (const Row& row : rows) {
        findOverMemchr.push_back(MedianSpeedRatio(row.seconds[Guarded], row.seconds[Memchr]));
        guardedOverUnguarded.push_back(MedianSpeedRatio(row.seconds[Guarded], row.seconds[Unguarded]));
    }
    const Spread guard = SpreadOf(guardedOverUnguarded);
    std::printf("\nguarded/unguarded Find: min %.2fx, median %.2fx\n", guard.min, guard.median);
    if (sets.size() > 1) {
        MeasureFourPatterns(sets[1], repetitions);
        MeasureInCache(sets[1], repetitions);
        PrintSetUp(setUp);
        MeasureFirstUse(sets[1], 3 * repetitions);
    }
    const Spread find = SpreadOf(findOverMemchr);
    std::printf("Find/memchr: min %.2fx, median %.2fx\n", find.min, find.median);
    std::printf("load average at the end: %s\n", LoadAverage().c_str());
    return 0;
}
