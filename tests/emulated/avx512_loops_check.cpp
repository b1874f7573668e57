// The AVX-512 loops held to the plain search, on a processor that runs them. The machines the
// tests run on may have no AVX-512, so this program runs alone on an emulated one (boot.S,
// run_image.sh), calling the loops as the scanner does for each range it reads. Its memory is
// the guarded region, so that a read before or past what a search may read faults, which ends
// the run as a failure.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "bare_runtime.h"
#include "reference_find.h"
#include "scanner/scan_loops.h"
#include "scanner/scan_pass.h"
#include "scanner_patterns.h"

namespace {

using PatternScanner::Prefetch;
using PatternScanner::ScanPath;

constexpr Prefetch Prefetches[] = {Prefetch::PerLine, Prefetch::PerPage, Prefetch::None};
const char* const PrefetchNames[] = {"per line", "per page", "none"};

// The most bytes a planted pattern covers (RunChecks holds the table to it).
constexpr std::size_t LongestPattern = 32;

// Each pattern alone, the whole table in one pass, the four real ones, and a short one beside the
// one of equal anchors (as the native tests' sets).
struct PatternSet {
    const BytePattern* patterns[PatternCount];
    std::size_t count;
};

PatternSet Single(std::size_t i) {
    PatternSet set{};
    set.patterns[0] = &PatternTable[i];
    set.count = 1;
    return set;
}

PatternSet First(std::size_t count) {
    PatternSet set{};
    for (std::size_t i = 0; i < count; ++i) {
        set.patterns[i] = &PatternTable[i];
    }
    set.count = count;
    return set;
}

constexpr std::size_t SetCount = PatternCount + 3;

PatternSet SetAt(std::size_t index) {
    if (index < PatternCount) {
        return Single(index);
    }
    if (index == PatternCount) {
        return First(PatternCount);
    }
    if (index == PatternCount + 1) {
        return First(4);
    }
    PatternSet set{};
    set.patterns[0] = &PatternTable[4];
    set.patterns[1] = &PatternTable[7];
    set.count = 2;
    return set;
}

// A small generator of its own (xorshift64*): the standard one needs more of the library than
// this machine has.
struct Random {
    std::uint64_t state;
    std::uint32_t Next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return static_cast<std::uint32_t>((state * 0x2545F4914F6CDD1DULL) >> 32);
    }
};

// Bytes of the set's patterns and prefixes of them, so that anchors and filter bytes hit often and
// partial matches overlap, over the whole guarded region.
void FillWithNoise(const PatternSet& set, Random& random) {
    std::uint8_t* const memory = BareRuntime::GuardedRegion;
    std::size_t at = 0;
    while (at < BareRuntime::GuardedSize) {
        const BytePattern& pattern = *set.patterns[random.Next() % set.count];
        const std::size_t length = LengthOf(pattern);
        const std::size_t prefix =
            random.Next() % 2 == 0 || length == 1 ? 1 : 1 + random.Next() % (length - 1);
        for (std::size_t i = 0; i < prefix && at < BareRuntime::GuardedSize; ++i, ++at) {
            const std::size_t byte = prefix == 1 ? random.Next() % length : i;
            memory[at] =
                pattern.mask[byte] == '?' ? static_cast<std::uint8_t>(random.Next()) : pattern.bytes[byte];
        }
    }
}

// For each pattern of the set and each place of the noise, the lowest start at or after it at which
// the pattern matches the noise (GuardedSize where none does), so that the reference answer of a
// search costs a look-up and a plain search of the few starts a planted pattern touches: the
// plain search of every start would cost the emulated processor ten times the loops' own.
std::uint32_t noiseMatches[PatternCount][BareRuntime::GuardedSize + 1];

void FindNoiseMatches(const PatternSet& set) {
    const std::uint8_t* const region = BareRuntime::GuardedRegion;
    const std::uint8_t* const regionEnd = region + BareRuntime::GuardedSize;
    for (std::size_t i = 0; i < set.count; ++i) {
        const BytePattern& pattern = *set.patterns[i];
        const std::size_t length = LengthOf(pattern);
        std::uint32_t next = BareRuntime::GuardedSize;
        noiseMatches[i][BareRuntime::GuardedSize] = next;
        for (std::size_t at = BareRuntime::GuardedSize; at-- > 0;) {
            const std::uint8_t* const start = region + at;
            const std::uint8_t* const fitEnd =
                length <= static_cast<std::size_t>(regionEnd - start) ? start + length : start;
            if (ReferenceFind(start, fitEnd, pattern) == start) {
                next = static_cast<std::uint32_t>(at);
            }
            noiseMatches[i][at] = next;
        }
    }
}

// The bytes under a pattern planted at p, wildcards as random values; put back when it ends, so
// that the noise is made once for many plantings.
struct Planted {
    std::uint8_t* at;
    std::size_t length;
    std::uint8_t kept[LongestPattern];

    Planted(std::uint8_t* p, const BytePattern& pattern, Random& random) : at(p), length(LengthOf(pattern)) {
        std::uint8_t* const end = BareRuntime::GuardedRegion + BareRuntime::GuardedSize;
        length = static_cast<std::size_t>(end - at) < length ? static_cast<std::size_t>(end - at) : length;
        for (std::size_t i = 0; i < length; ++i) {
            kept[i] = at[i];
            at[i] = pattern.mask[i] == '?' ? static_cast<std::uint8_t>(random.Next()) : pattern.bytes[i];
        }
    }
    ~Planted() {
        for (std::size_t i = 0; i < length; ++i) {
            at[i] = kept[i];
        }
    }
    Planted(const Planted&) = delete;
    Planted& operator=(const Planted&) = delete;
};

struct Tally {
    std::uint64_t searches;
    std::uint64_t failures;
};

std::int64_t OffsetIn(const std::uint8_t* found, const std::uint8_t* begin) {
    return found == nullptr ? -1 : found - begin;
}

void PrintOffset(std::int64_t offset) {
    if (offset < 0) {
        BareRuntime::Print("none");
        return;
    }
    BareRuntime::PrintNumber(static_cast<std::uint64_t>(offset));
}

// The starts a planted pattern may have changed, for a pattern of `length`: from length - 1
// before its first byte to its last.
bool Touched(const Planted& plant, std::size_t length, const std::uint8_t* start) {
    return start + length > plant.at && start < plant.at + plant.length;
}

// The plainest correct answer for set.patterns[index] over the starts of [begin, startLimit) that
// fit before end, with the noise changed by the plants: the lowest of a plain search of the
// starts each plant touched and of the noise's own matches at the starts no plant touched.
const std::uint8_t* Reference(const PatternSet& set, std::size_t index, const std::uint8_t* begin,
                              const std::uint8_t* startLimit, const std::uint8_t* end,
                              const Planted* const* plants, std::size_t plantCount) {
    const BytePattern& pattern = *set.patterns[index];
    const std::size_t length = LengthOf(pattern);
    const std::uint8_t* const region = BareRuntime::GuardedRegion;
    const std::uint8_t* lowest = nullptr;
    for (std::size_t k = 0; k < plantCount; ++k) {
        const Planted& plant = *plants[k];
        const std::uint8_t* const from =
            plant.at - begin >= static_cast<std::ptrdiff_t>(length) ? plant.at - length + 1 : begin;
        const std::uint8_t* const to = static_cast<std::size_t>(end - plant.at) > plant.length + length - 1
                                           ? plant.at + plant.length + length - 1
                                           : end;
        const std::uint8_t* const found = from < to ? ReferenceFind(from, to, pattern) : nullptr;
        lowest = found != nullptr && (lowest == nullptr || found < lowest) ? found : lowest;
    }
    std::size_t at = noiseMatches[index][begin - region];
    for (bool moved = true; moved && at < BareRuntime::GuardedSize;) {
        moved = false;
        for (std::size_t k = 0; k < plantCount; ++k) {
            if (at < BareRuntime::GuardedSize && Touched(*plants[k], length, region + at)) {
                at = noiseMatches[index][plants[k]->at + plants[k]->length - region];
                moved = true;
            }
        }
    }
    const std::uint8_t* const noise = at < BareRuntime::GuardedSize ? region + at : nullptr;
    if (noise != nullptr && noise <= end && static_cast<std::size_t>(end - noise) >= length &&
        (lowest == nullptr || noise < lowest)) {
        lowest = noise;
    }
    return lowest != nullptr && lowest < startLimit ? lowest : nullptr;
}

// Searches the starts of [begin, startLimit) that fit before end for the set in one pass through
// the AVX-512 path, as the scanner does for a range, and holds each answer to the reference.
void Check(const char* what, const PatternSet& set, const std::uint8_t* begin, const std::uint8_t* startLimit,
           const std::uint8_t* end, std::size_t prefetch, const Planted* const* plants,
           std::size_t plantCount, Tally& tally) {
    ScanPass pass;
    StartPass(pass);
    for (std::size_t i = 0; i < set.count; ++i) {
        AddToPass(pass, *set.patterns[i], i);
    }
    if (set.count > 1) {
        PlanFilter(pass);
    }
    ScanLoops::ScanRangeWith(ScanPath::Avx512, Prefetches[prefetch], {begin, startLimit, end}, pass);
    ScanLoops::LeaveAvx2();
    ++tally.searches;
    for (std::size_t i = 0; i < pass.count; ++i) {
        const std::size_t index = pass.patterns[i].slot;
        const std::uint8_t* const reference =
            Reference(set, index, begin, startLimit, end, plants, plantCount);
        // The quick reference itself, held to the plain search of every start now and then.
        if (tally.searches % 61 == 0) {
            const std::uint8_t* const plain = ReferenceFind(begin, end, *set.patterns[index]);
            if ((plain != nullptr && plain < startLimit ? plain : nullptr) != reference &&
                ++tally.failures <= 20) {
                BareRuntime::Print(what);
                BareRuntime::Print(": the quick reference differs from the plain search\n");
            }
        }
        if (pass.found[i] == reference) {
            continue;
        }
        if (++tally.failures <= 20) {
            BareRuntime::Print(what);
            BareRuntime::Print(": mask ");
            BareRuntime::Print(set.patterns[index]->mask);
            BareRuntime::Print(" of a pass of ");
            BareRuntime::PrintNumber(set.count);
            BareRuntime::Print(", prefetch ");
            BareRuntime::Print(PrefetchNames[prefetch]);
            BareRuntime::Print(", range of ");
            BareRuntime::PrintNumber(static_cast<std::uint64_t>(end - begin));
            BareRuntime::Print(" bytes at ");
            BareRuntime::PrintNumber(static_cast<std::uint64_t>(begin - BareRuntime::GuardedRegion));
            BareRuntime::Print(", starts up to ");
            BareRuntime::PrintNumber(static_cast<std::uint64_t>(startLimit - begin));
            BareRuntime::Print(": found ");
            PrintOffset(OffsetIn(pass.found[i], begin));
            BareRuntime::Print(", the reference ");
            PrintOffset(OffsetIn(reference, begin));
            BareRuntime::Print("\n");
        }
    }
}

// The sizes of the every-size check: as the native tests', up to past five 128-byte steps after
// the first vector and before the vectors read ahead, plus the longest pattern.
constexpr std::size_t LargestSize = 64 + 5 * 128 + 64 + 24;

// Every size of range (every `stride`-th), at both ends of the guarded region (the range's first
// byte the region's first, and its last the region's last, which takes the loops through every
// alignment of their first vector as the sizes go by), with one of the set planted at each
// offset near either end of the range, and nowhere.
void EverySizeNearBothEnds(std::size_t set, std::size_t prefetch, std::size_t stride, Tally& tally) {
    constexpr std::size_t NearEnd = 16;
    Random random{0x9E3779B97F4A7C15ULL + set};
    const PatternSet patterns = SetAt(set);
    std::uint8_t* const region = BareRuntime::GuardedRegion;
    std::uint8_t* const regionEnd = region + BareRuntime::GuardedSize;
    FillWithNoise(patterns, random);
    FindNoiseMatches(patterns);
    for (std::size_t size = 0; size <= LargestSize; size += stride) {
        for (std::uint8_t* const begin : {region, regionEnd - size}) {
            std::uint8_t* const end = begin + size;
            Check("every size, nothing planted", patterns, begin, end, end, prefetch, nullptr, 0, tally);
            for (std::size_t offset = 0; offset < NearEnd && offset < size; ++offset) {
                const Planted low(begin + offset, *patterns.patterns[random.Next() % patterns.count], random);
                const Planted* const plants[] = {&low};
                Check("every size, planted near the start", patterns, begin, end, end, prefetch, plants, 1,
                      tally);
            }
            for (std::size_t offset = 0; offset < NearEnd && offset + LongestPattern <= size; ++offset) {
                const BytePattern& pattern = *patterns.patterns[random.Next() % patterns.count];
                const Planted high(end - LengthOf(pattern) - offset, pattern, random);
                const Planted* const plants[] = {&high};
                Check("every size, planted near the end", patterns, begin, end, end, prefetch, plants, 1,
                      tally);
            }
        }
    }
}

// A long range is read in several streams side by side, so a match in a higher stream can be met
// before a lower one: with one occurrence low and another above it, wherever the two lie, the
// lowest is the answer; and with the starts limited to below the higher one, or to below both.
// Ranges of several steps per stream with steps left over, at an alignment of no vector.
void LowerOfTwoWhereverTheStreamsMeet(std::size_t set, std::size_t prefetch, std::size_t spacing,
                                      Tally& tally) {
    constexpr std::size_t Sizes[] = {4 * 3 * 128 + 3 * 128 + 70, 4 * 8 * 128 + 2 * 128 + 33};
    Random random{0xD1B54A32D192ED03ULL + set};
    const PatternSet patterns = SetAt(set);
    std::uint8_t* const begin = BareRuntime::GuardedRegion + 4096 + 29;
    FillWithNoise(patterns, random);
    FindNoiseMatches(patterns);
    for (const std::size_t size : Sizes) {
        std::uint8_t* const end = begin + size;
        for (std::size_t low = 0; low < size; low += spacing) {
            const Planted lower(begin + low, *patterns.patterns[random.Next() % patterns.count], random);
            for (std::size_t high = low + 1 + low % 37; high < size; high += 9 * spacing) {
                const Planted higher(begin + high, *patterns.patterns[random.Next() % patterns.count],
                                     random);
                const Planted* const plants[] = {&lower, &higher};
                Check("two occurrences", patterns, begin, end, end, prefetch, plants, 2, tally);
                Check("two occurrences, starts up to the higher", patterns, begin, begin + high, end,
                      prefetch, plants, 2, tally);
            }
            const Planted* const plants[] = {&lower};
            Check("one occurrence, starts up to it", patterns, begin, begin + low, end, prefetch, plants, 1,
                  tally);
        }
    }
}

void PrintTally(const char* what, const Tally& tally) {
    BareRuntime::Print(what);
    BareRuntime::Print(": ");
    BareRuntime::PrintNumber(tally.searches);
    BareRuntime::Print(" searches, ");
    BareRuntime::PrintNumber(tally.failures);
    BareRuntime::Print(" failed\n");
}

// The sets of the loop this image checks (HELICREW_CHECKED_LOOP_..., CMakeLists.txt): each
// pattern alone for the one-pattern loop, the passes of several for the filter.
#if defined(HELICREW_CHECKED_LOOP_ONE_PATTERN)
constexpr std::size_t FirstSet = 0;
constexpr std::size_t EndSet = PatternCount;
#elif defined(HELICREW_CHECKED_LOOP_SEVERAL_PATTERNS)
constexpr std::size_t FirstSet = PatternCount;
constexpr std::size_t EndSet = SetCount;
#else
#error "the image checks one of the loops: define HELICREW_CHECKED_LOOP_ONE_PATTERN or _SEVERAL_PATTERNS"
#endif

} // namespace

// The first prefetch choice in full; the others, which differ from it only in their requests
// for memory ahead, over every few sizes and places, so that the run stays short on an emulated
// processor.
extern "C" int RunChecks() {
    for (const BytePattern& pattern : PatternTable) {
        if (LengthOf(pattern) > LongestPattern) {
            BareRuntime::Print("a pattern of the table is longer than a planting keeps\n");
            return 1;
        }
    }
    Tally everySize{};
    Tally streams{};
    for (std::size_t prefetch = 0; prefetch < std::size(Prefetches); ++prefetch) {
        for (std::size_t set = FirstSet; set < EndSet; ++set) {
            EverySizeNearBothEnds(set, prefetch, prefetch == 0 ? 1 : 7, everySize);
            LowerOfTwoWhereverTheStreamsMeet(set, prefetch, prefetch == 0 ? 13 : 53, streams);
        }
    }
    PrintTally("every size near both ends", everySize);
    PrintTally("the lower of two occurrences", streams);
    return static_cast<int>(everySize.failures + streams.failures);
}
