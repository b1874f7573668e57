// How fast the pattern scanner reads memory, beside the plainest search and memchr over the
// same bytes (the speed at which one core can read, and so the practical limit). Two data
// sets, each ending at a no-access page: 128 MiB of pseudo-random bytes and a real x86-64 code
// image; each pattern once planted near the end and once absent.
//
// A measurement, not a best case: the process pins itself to one core, every repetition runs
// every method on every row one after the other (the order turning from one repetition to the
// next), and each figure is the median of the repetitions (9 unless a number is given as the
// first argument; fewer than 9 are not taken). Ratios are medians of the ratios within each
// repetition, so that the load of a shared machine falls on both sides alike.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cpuid.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "probes/code_patterns.h"
#include "probes/pattern_scanner.h"
#include "probes/probe_cache.h"
#include "processor_identity.h"
#include "reference_find.h"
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

std::size_t LengthOf(const BytePattern& pattern) {
    return std::strlen(pattern.mask);
}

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

enum Method { Guarded, Unguarded, Sse2, PerLine, PerPage, NoPrefetch, ByteLoop, Memchr, MethodCount };

// What one search of a row reads: the bytes up to the end of the planted occurrence, or all.
struct Row {
    DataSet* set;
    const NamedPattern* named;
    bool found;
    std::size_t length;
    std::vector<double> seconds[MethodCount];
};

const std::uint8_t* Search(Method method, const Row& row) {
    const std::uint8_t* begin = row.set->bytes;
    const std::uint8_t* end = begin + row.length;
    const BytePattern& pattern = *row.named->pattern;
    const auto tuned = [&](Prefetch prefetch) {
        return PatternScanner::FindInSpanWith({PatternScanner::ChosenScanPath(), prefetch}, begin, end,
                                              pattern);
    };
    switch (method) {
    case Guarded:
        return PatternScanner::Find(pattern);
    case Unguarded:
        return PatternScanner::FindInSpan(begin, end, pattern);
    case Sse2:
        return PatternScanner::FindInSpanWith(ScanPath::Sse2, begin, end, pattern);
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
    case MethodCount:
        break;
    }
    return nullptr;
}

template <typename Action>
double Time(Action action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

volatile std::uintptr_t Sink;

void MeasureRow(Row& row, int repetition) {
    const std::size_t at = row.set->size - PlantFromEnd;
    const std::vector<std::uint8_t> saved =
        row.found ? Plant(*row.set, at, *row.named->pattern) : std::vector<std::uint8_t>{};
    SimPlatform::Reset();
    SimPlatform::SetHostImage(row.set->bytes, static_cast<std::uint32_t>(row.length));
    SimPlatform::AddRegion(row.set->bytes, row.set->size, true, false);
    const std::uint8_t* const expected = row.found ? row.set->bytes + at : nullptr;
    for (int i = 0; i < MethodCount; ++i) {
        const auto method = static_cast<Method>((i + repetition) % MethodCount);
        const std::uint8_t* found = nullptr;
        row.seconds[method].push_back(Time([&] { found = Search(method, row); }));
        Sink = reinterpret_cast<std::uintptr_t>(found);
        if (found != (method == Memchr ? nullptr : expected)) {
            std::printf("wrong answer: %s, %s, method %d\n", row.set->name.c_str(), row.named->name, method);
            std::exit(1);
        }
    }
    if (row.found) {
        Unplant(*row.set, at, saved);
    }
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double MedianGigabytesPerSecond(const Row& row, Method method) {
    return static_cast<double>(row.length) / Median(row.seconds[method]) / 1e9;
}

// How many times faster `over` ran than `under`, repetition by repetition, as a median.
double MedianSpeedRatio(const std::vector<double>& over, const std::vector<double>& under) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < over.size() && i < under.size(); ++i) {
        ratios.push_back(under[i] / over[i]);
    }
    return Median(ratios);
}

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

int PinToOneCore() {
    const int core = sched_getcpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(static_cast<std::size_t>(core), &set);
    return sched_setaffinity(0, sizeof set, &set) == 0 ? core : -1;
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

struct Spread {
    double min;
    double median;
};

Spread SpreadOf(std::vector<double> values) {
    return {values.empty() ? 0.0 : *std::min_element(values.begin(), values.end()), Median(values)};
}

void PrintTable(const std::vector<Row>& rows) {
    std::printf("\nPattern search throughput, GB/s, medians (Find: %s path, prefetch %s)\n",
                PatternScanner::ChosenScanPath() == ScanPath::Avx2 ? "AVX2" : "SSE2",
                PrefetchName(PatternScanner::Prefetch::Measured));
    std::printf("%-22s %-18s %-7s %7s %10s %9s %9s %7s %11s %17s %9s\n", "data set", "pattern", "case",
                "Find", "unguarded", "Find SSE2", "byte loop", "memchr", "Find/memchr", "guarded/unguarded",
                "Find/loop");
    for (const Row& row : rows) {
        std::printf("%-22s %-18s %-7s %7.2f %10.2f %9.2f %9.2f %7.2f %10.2fx %16.2fx %8.2fx\n",
                    row.set->name.c_str(), row.named->name, row.found ? "found" : "absent",
                    MedianGigabytesPerSecond(row, Guarded), MedianGigabytesPerSecond(row, Unguarded),
                    MedianGigabytesPerSecond(row, Sse2), MedianGigabytesPerSecond(row, ByteLoop),
                    MedianGigabytesPerSecond(row, Memchr),
                    MedianSpeedRatio(row.seconds[Guarded], row.seconds[Memchr]),
                    MedianSpeedRatio(row.seconds[Guarded], row.seconds[Unguarded]),
                    MedianSpeedRatio(row.seconds[Guarded], row.seconds[ByteLoop]));
    }
}

void PrintPrefetchChoices(const std::vector<Row>& rows) {
    std::printf("\nPrefetch on this processor, the AVX2 path unguarded over memchr, every row:\n");
    for (const auto& [method, prefetch] : {std::pair{PerLine, Prefetch::PerLine},
                                           {PerPage, Prefetch::PerPage},
                                           {NoPrefetch, Prefetch::None}}) {
        std::vector<double> ratios;
        for (const Row& row : rows) {
            ratios.push_back(MedianSpeedRatio(row.seconds[method], row.seconds[Memchr]));
        }
        const Spread spread = SpreadOf(ratios);
        std::printf("  %-8s min %.2fx, median %.2fx%s\n", PrefetchName(prefetch), spread.min, spread.median,
                    prefetch == PatternScanner::Prefetch::Measured ? "  (chosen)" : "");
    }
}

// The first use of the probes: every pattern unknown, all four near the end of the code image,
// one pass over it, against memchr over the whole image; and, for comparison, four searches.
// A repetition is short, so three times as many are taken.
void MeasureFirstUse(DataSet& set, int repetitions) {
    const std::size_t from[] = {4096, 3072, 2048, 1024};
    std::vector<std::vector<std::uint8_t>> saved;
    for (std::size_t i = 0; i < 4; ++i) {
        saved.push_back(Plant(set, set.size - from[i], *Patterns[i].pattern));
    }
    SimPlatform::Reset();
    SimPlatform::SetHostImage(set.bytes, static_cast<std::uint32_t>(set.size));
    SimPlatform::AddRegion(set.bytes, set.size, true, false);
    // Each search sits between two memchr passes, whose mean it is compared with, so that a
    // change of the machine's load during the repetition falls on both sides.
    const auto memchrPass = [&] {
        return Time([&] {
            Sink = reinterpret_cast<std::uintptr_t>(std::memchr(set.bytes, set.absentByte, set.size));
        });
    };
    std::vector<double> onePass;
    std::vector<double> separate;
    std::vector<double> memchrBeside;
    std::vector<double> memchrBesideSeparate;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        const double before = memchrPass();
        ResetProbeState();
        onePass.push_back(Time([] { Sink = reinterpret_cast<std::uintptr_t>(GetResolver()); }));
        memchrBeside.push_back((before + memchrPass()) / 2);
        if (ProbeCache.rappelFlagOffset == 0 || ProbeCache.weaponBlockOffset == 0 ||
            ProbeCache.weaponInfoTableAddress == nullptr || ProbeCache.resolver == nullptr) {
            std::printf("the first use did not find all four patterns\n");
            std::exit(1);
        }
        const double beforeSeparate = memchrPass();
        separate.push_back(Time([] {
            for (const NamedPattern& named : Patterns) {
                Sink = reinterpret_cast<std::uintptr_t>(PatternScanner::Find(*named.pattern));
            }
        }));
        memchrBesideSeparate.push_back((beforeSeparate + memchrPass()) / 2);
    }
    for (std::size_t i = 4; i-- > 0;) {
        Unplant(set, set.size - from[i], saved[i]);
    }
    std::printf("\nfirst use, four separate searches: %.2f memchr passes\n",
                1.0 / MedianSpeedRatio(separate, memchrBesideSeparate));
    std::printf("first use, all four patterns: %.2f memchr passes\n",
                1.0 / MedianSpeedRatio(onePass, memchrBeside));
}

} // namespace

int main(int argc, char** argv) {
    const int repetitions = std::max(LeastRepetitions, argc > 1 ? std::atoi(argv[1]) : 0);
    const int core = PinToOneCore();
    std::printf("processor: %s (%s)\n", ProcessorName().c_str(), ProcessorIdentityText().c_str());
    std::printf("pinned to core %d; %d repetitions, methods interleaved\n", core, repetitions);
    // The guard as the plugin runs it: installed, and entered once per chunk of every search.
    Platform::InstallFaultGuard();
    std::vector<DataSet> sets = MakeDataSets();
    std::vector<Row> rows;
    for (DataSet& set : sets) {
        for (const NamedPattern& named : Patterns) {
            for (const bool found : {true, false}) {
                rows.push_back({&set,
                                &named,
                                found,
                                found ? set.size - PlantFromEnd + LengthOf(*named.pattern) : set.size,
                                {}});
            }
        }
    }
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        for (Row& row : rows) {
            MeasureRow(row, repetition);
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
        MeasureFirstUse(sets[1], 3 * repetitions);
    }
    const Spread find = SpreadOf(findOverMemchr);
    std::printf("Find/memchr: min %.2fx, median %.2fx\n", find.min, find.median);
    return 0;
}
