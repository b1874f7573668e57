#include "probes/pattern_scanner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "probes/code_patterns.h"
#include "processor_identity.h"
#include "reference_find.h"
#include "sim_pages.h"
#include "sim_platform.h"

namespace {

using PatternScanner::ScanPath;

std::ptrdiff_t OffsetOf(const std::uint8_t* found, const std::vector<std::uint8_t>& memory) {
    return found == nullptr ? -1 : found - memory.data();
}

// Beside the four real patterns: a single fixed byte (one anchor only), fixed bytes between
// wildcards, and two anchors that hold the same value, with a mask character other than 'x'
// (which a pattern text never writes) that demands equality all the same.
const std::uint8_t SameValue[] = {0xC7, 0x05, 0xC7, 0xC7};
const BytePattern PatternTable[] = {
    ResolverPattern,
    RappelPermissionPattern.pattern,
    WeaponBlockPattern.pattern,
    WeaponInfoTablePattern.pattern,
    PatternOf<"9E">,
    PatternOf<"?? F1 ?? ?? 0F ??">,
    {"xyxx", SameValue},
};

std::size_t LengthOf(const BytePattern& pattern) {
    return std::strlen(pattern.mask);
}

// Memory that keeps the scanner busy: bytes of the pattern and prefixes of it, so that anchors
// hit often and partial matches overlap.
std::vector<std::uint8_t> Noise(const BytePattern& pattern, std::size_t size, std::mt19937& random) {
    const std::size_t length = LengthOf(pattern);
    std::vector<std::uint8_t> memory;
    while (memory.size() < size) {
        if (random() % 2 == 0 || length == 1) {
            memory.push_back(pattern.bytes[random() % length]);
            continue;
        }
        const std::size_t prefix = 1 + random() % (length - 1);
        for (std::size_t i = 0; i < prefix && memory.size() < size; ++i) {
            memory.push_back(pattern.mask[i] == '?' ? static_cast<std::uint8_t>(random()) : pattern.bytes[i]);
        }
    }
    return memory;
}

// Writes the pattern at `offset`, cut where the memory ends, wildcards as random values.
void Plant(std::vector<std::uint8_t>& memory, std::size_t offset, const BytePattern& pattern,
           std::mt19937& random) {
    for (std::size_t i = 0; i < LengthOf(pattern) && offset + i < memory.size(); ++i) {
        memory[offset + i] = pattern.mask[i] == '?' ? static_cast<std::uint8_t>(random()) : pattern.bytes[i];
    }
}

class FindInSpanPaths : public testing::TestWithParam<ScanPath> {
  protected:
    void SetUp() override {
        if (!PatternScanner::IsScanPathAvailable(GetParam())) {
            GTEST_SKIP() << "this processor cannot run the path";
        }
    }
    const std::uint8_t* Find(const std::vector<std::uint8_t>& memory, const BytePattern& pattern) const {
        return PatternScanner::FindInSpanWith(GetParam(), memory.data(), memory.data() + memory.size(),
                                              pattern);
    }
};

// Spans up to past two 128-start steps of the widest path plus the longest pattern, with the
// pattern at every offset, whole or cut by the span's end, or nowhere. Each span is its own
// allocation of exactly its size, so that a sanitizer sees any read past it.
TEST_P(FindInSpanPaths, AgreesWithReferenceAtEveryOffsetOfEverySpanSize) {
    std::mt19937 random(7);
    for (const BytePattern& pattern : PatternTable) {
        for (std::size_t size = 0; size <= 2 * 128 + 24; ++size) {
            const std::vector<std::uint8_t> noise = Noise(pattern, size, random);
            for (std::size_t offset = 0; offset <= size; ++offset) {
                std::vector<std::uint8_t> memory = noise;
                if (offset < size) {
                    Plant(memory, offset, pattern, random);
                }
                const auto* expected = ReferenceFind(memory.data(), memory.data() + size, pattern);
                ASSERT_EQ(OffsetOf(Find(memory, pattern), memory), OffsetOf(expected, memory))
                    << "mask " << pattern.mask << ", span " << size << ", planted at " << offset;
            }
        }
    }
}

TEST_P(FindInSpanPaths, WildcardsAcceptEveryValueAndOtherMaskCharactersDemandEquality) {
    std::mt19937 random(11);
    for (const BytePattern& pattern : PatternTable) {
        const std::size_t length = LengthOf(pattern);
        for (std::size_t position = 0; position < length; ++position) {
            for (int value = 0; value < 256; ++value) {
                std::vector<std::uint8_t> memory(length + 40, 0xCC);
                Plant(memory, 20, pattern, random);
                memory[20 + position] = static_cast<std::uint8_t>(value);
                const bool wildcard = pattern.mask[position] == '?';
                const std::ptrdiff_t expected = wildcard || value == pattern.bytes[position] ? 20 : -1;
                ASSERT_EQ(OffsetOf(Find(memory, pattern), memory), expected)
                    << "mask " << pattern.mask << ", position " << position << ", value " << value;
            }
        }
    }
}

struct NamedCase {
    const char* name;
    std::vector<std::uint8_t> memory;
    std::ptrdiff_t expected;
};

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

const std::vector<std::uint8_t> Resolver(ResolverPattern.bytes, ResolverPattern.bytes + 19);
const std::vector<std::uint8_t> Filler(100, 0x90);

TEST_P(FindInSpanPaths, FindsTheLowestTrueOccurrence) {
    const NamedCase cases[] = {
        {"occurrence inside a failed partial match", Concat({{0x83, 0xF9, 0xFF}, Resolver, Filler}), 3},
        {"occurrence at the byte where a partial match failed", Concat({{0x83, 0xF9}, Resolver, Filler}), 2},
        {"ends at the last byte", Concat({Filler, Resolver}), 100},
        {"would run one byte past the end", Concat({Filler, {Resolver.begin(), Resolver.end() - 1}}), -1},
        {"several occurrences", Concat({Filler, Resolver, Filler, Resolver, Resolver}), 100},
        {"exactly the pattern", Resolver, 0},
        {"one byte short of the pattern", {Resolver.begin(), Resolver.end() - 1}, -1},
        {"empty span", {}, -1},
    };
    for (const NamedCase& c : cases) {
        EXPECT_EQ(OffsetOf(Find(c.memory, ResolverPattern), c.memory), c.expected) << c.name;
    }
}

TEST_P(FindInSpanPaths, MeetsBadInputWithNothingFound) {
    const std::vector<std::uint8_t> memory(64, 0xAB);
    const std::uint8_t ab[] = {0xAB, 0xAB};
    const std::uint8_t* begin = memory.data();
    const std::uint8_t* end = begin + memory.size();
    EXPECT_EQ(PatternScanner::FindInSpanWith(GetParam(), begin, end, BytePattern{"", ab}), nullptr);
    EXPECT_EQ(PatternScanner::FindInSpanWith(GetParam(), begin, end, BytePattern{nullptr, ab}), nullptr);
    EXPECT_EQ(PatternScanner::FindInSpanWith(GetParam(), begin, end, BytePattern{"xx", nullptr}), nullptr);
    EXPECT_EQ(PatternScanner::FindInSpanWith(GetParam(), nullptr, end, BytePattern{"xx", ab}), nullptr);
    EXPECT_EQ(PatternScanner::FindInSpanWith(GetParam(), end, begin, BytePattern{"xx", ab}), nullptr);
    // Wildcards only: the first start matches, as long as the pattern fits.
    EXPECT_EQ(PatternScanner::FindInSpanWith(GetParam(), begin + 5, end, BytePattern{"??", ab}), begin + 5);
    EXPECT_EQ(PatternScanner::FindInSpanWith(GetParam(), begin, begin + 1, BytePattern{"??", ab}), nullptr);
}

// Every occurrence in a large buffer, one after the other, by restarting past each one.
TEST_P(FindInSpanPaths, AgreesWithReferenceOnEveryOccurrenceInALargeBuffer) {
    std::mt19937 random(3);
    for (const BytePattern& pattern : PatternTable) {
        std::vector<std::uint8_t> memory = Noise(pattern, 1 << 18, random);
        for (int i = 0; i < 200; ++i) {
            Plant(memory, random() % memory.size(), pattern, random);
        }
        const std::uint8_t* end = memory.data() + memory.size();
        const std::uint8_t* expected = memory.data();
        const std::uint8_t* found = memory.data();
        while (expected != nullptr) {
            expected = ReferenceFind(expected, end, pattern);
            found = PatternScanner::FindInSpanWith(GetParam(), found, end, pattern);
            ASSERT_EQ(OffsetOf(found, memory), OffsetOf(expected, memory)) << "mask " << pattern.mask;
            expected = expected != nullptr ? expected + 1 : nullptr;
            found = found != nullptr ? found + 1 : nullptr;
        }
    }
}

std::string PathName(const testing::TestParamInfo<ScanPath>& path) {
    switch (path.param) {
    case ScanPath::Portable:
        return "Portable";
    case ScanPath::Sse2:
        return "Sse2";
    case ScanPath::Avx2:
        return "Avx2";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Paths, FindInSpanPaths,
                         testing::Values(ScanPath::Portable, ScanPath::Sse2, ScanPath::Avx2), PathName);

TEST(FindInSpan, TakesTheWidestPathTheProcessorCanRun) {
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    EXPECT_EQ(PatternScanner::ChosenScanPath(), avx2 ? ScanPath::Avx2 : ScanPath::Sse2);
}

// Pages of real memory followed by one without access, so that a read past them faults; freed
// at the end of the scope.
struct PagesBeforeANoAccessPage {
    std::size_t count;
    std::uint8_t* pages = SimAllocatePages(count + 1);
    explicit PagesBeforeANoAccessPage(std::size_t readable) : count(readable) {
        if (pages != nullptr && !SimProtectPages(pages + count * SimPageSize, 1, SimPageAccess::None)) {
            SimFreePages(pages, count + 1);
            pages = nullptr;
        }
    }
    ~PagesBeforeANoAccessPage() {
        if (pages != nullptr) {
            SimProtectPages(pages, count + 1, SimPageAccess::ReadWrite);
            SimFreePages(pages, count + 1);
        }
    }
    PagesBeforeANoAccessPage(const PagesBeforeANoAccessPage&) = delete;
    PagesBeforeANoAccessPage& operator=(const PagesBeforeANoAccessPage&) = delete;
};

// The prefetch choices differ only in speed: every one of them, on every path, finds what the
// reference finds, in spans on real pages that start at every alignment around a page edge and
// end at every alignment up to a page that cannot be read.
TEST(FindInSpan, EveryPrefetchChoiceGivesTheSameAnswers) {
    constexpr std::size_t Pages = 5;
    const PagesBeforeANoAccessPage storage(Pages);
    ASSERT_NE(storage.pages, nullptr);
    std::mt19937 random(13);
    std::vector<std::uint8_t> memory = Noise(ResolverPattern, Pages * SimPageSize, random);
    for (int i = 0; i < 12; ++i) {
        Plant(memory, random() % memory.size(), PatternTable[random() % std::size(PatternTable)], random);
    }
    std::memcpy(storage.pages, memory.data(), memory.size());
    constexpr std::size_t FirstFrom = SimPageSize - 130;
    for (const ScanPath path : {ScanPath::Sse2, ScanPath::Avx2}) {
        for (const PatternScanner::Prefetch prefetch :
             {PatternScanner::Prefetch::PerLine, PatternScanner::Prefetch::PerPage,
              PatternScanner::Prefetch::None}) {
            for (const BytePattern& pattern : PatternTable) {
                for (std::size_t from = FirstFrom; from < SimPageSize + 130; from += 7) {
                    const std::uint8_t* begin = storage.pages + from;
                    const std::uint8_t* end = storage.pages + memory.size() - (from - FirstFrom);
                    ASSERT_EQ(PatternScanner::FindInSpanWith({path, prefetch}, begin, end, pattern),
                              ReferenceFind(begin, end, pattern))
                        << "mask " << pattern.mask << ", from " << from;
                }
            }
        }
    }
}

// The choice is made from this processor's vendor and family, read by the tests on their own.
TEST(FindInSpan, PrefetchesOncePerPageOnZenCoresAndOncePerLineElsewhere) {
    const ProcessorIdentity cpu = IdentifyProcessor();
    EXPECT_EQ(PatternScanner::ChosenPrefetch(), PatternScanner::PrefetchFor(cpu.vendor, cpu.family))
        << cpu.vendor << ", family 0x" << std::hex << cpu.family;
}

TEST(FindInSpan, PrefetchFollowsTheVendorAndFamily) {
    using PatternScanner::Prefetch;
    struct Case {
        const char* name;
        const char* vendor;
        unsigned int family;
        Prefetch prefetch;
    } const cases[] = {
        {"Intel, family 6", "GenuineIntel", 0x6, Prefetch::PerLine},
        {"AMD before Zen, family 0x15", "AuthenticAMD", 0x15, Prefetch::PerLine},
        {"AMD family 0x16, the last before Zen", "AuthenticAMD", 0x16, Prefetch::PerLine},
        {"AMD Zen to Zen 2, family 0x17", "AuthenticAMD", 0x17, Prefetch::PerPage},
        {"AMD Zen 3 and Zen 4, family 0x19", "AuthenticAMD", 0x19, Prefetch::PerPage},
        {"Hygon, family 0x18", "HygonGenuine", 0x18, Prefetch::PerPage},
        {"a vendor not known, of a Zen family", "VIA VIA VIA ", 0x19, Prefetch::PerLine},
        {"no vendor read", "", 0x0, Prefetch::PerLine},
        {"a null vendor", nullptr, 0x19, Prefetch::PerLine},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PatternScanner::PrefetchFor(c.vendor, c.family), c.prefetch) << c.name;
    }
}

// Find over a host image of four pages, laid out as regions that the platform reports.
constexpr std::size_t Page = 4096;

struct Declared {
    std::size_t offset;
    std::size_t size;
    bool readable;
};

struct RegionCase {
    const char* name;
    std::vector<Declared> regions;
    std::size_t imageOffset;
    std::size_t imageSize;
    std::vector<std::size_t> plants; // where the resolver pattern is written
    std::ptrdiff_t expected;         // offset in the buffer, or -1
};

const RegionCase RegionCases[] = {
    {"one readable region", {{0, 4 * Page, true}}, 0, 4 * Page, {100}, 100},
    {"unreadable page skipped",
     {{0, Page, false}, {Page, 3 * Page, true}},
     0,
     4 * Page,
     {200, Page + 50},
     Page + 50},
    {"match only in an unreadable page",
     {{0, Page, true}, {Page, Page, false}, {2 * Page, 2 * Page, true}},
     0,
     4 * Page,
     {Page + 50},
     -1},
    {"match across two readable regions",
     {{0, Page, true}, {Page, 3 * Page, true}},
     0,
     4 * Page,
     {Page - 5},
     Page - 5},
    {"match across the edge of an unreadable page",
     {{0, Page, true}, {Page, Page, false}, {2 * Page, 2 * Page, true}},
     0,
     4 * Page,
     {Page - 5, 2 * Page + 9},
     2 * Page + 9},
    {"never declared memory is skipped",
     {{0, Page, true}, {2 * Page, 2 * Page, true}},
     0,
     4 * Page,
     {Page + 50, 3 * Page},
     3 * Page},
    {"lowest match of several spans",
     {{0, Page, true}, {Page, Page, false}, {2 * Page, 2 * Page, true}},
     0,
     4 * Page,
     {3 * Page, 100},
     100},
    {"match ending at the range end", {{0, 4 * Page, true}}, 0, 2 * Page, {2 * Page - 19}, 2 * Page - 19},
    {"match running past the range end", {{0, 4 * Page, true}}, 0, 2 * Page, {2 * Page - 18}, -1},
    {"match before the range start", {{0, 4 * Page, true}}, 1000, 3 * Page, {500, 3000}, 3000},
    {"nothing readable", {{0, 4 * Page, false}}, 0, 4 * Page, {100}, -1},
    {"empty range", {{0, 4 * Page, true}}, 0, 0, {100}, -1},
};

TEST(Find, SearchesOnlyTheReadableSpansOfTheImageRange) {
    for (const RegionCase& c : RegionCases) {
        SimPlatform::Reset();
        std::vector<std::uint8_t> memory(4 * Page, 0x90);
        for (const std::size_t plant : c.plants) {
            std::memcpy(&memory[plant], ResolverPattern.bytes, 19);
        }
        for (const Declared& region : c.regions) {
            SimPlatform::AddRegion(&memory[region.offset], region.size, region.readable, false);
        }
        SimPlatform::SetHostImage(&memory[c.imageOffset], static_cast<std::uint32_t>(c.imageSize));
        EXPECT_EQ(OffsetOf(PatternScanner::Find(ResolverPattern), memory), c.expected) << c.name;
    }
    SimPlatform::Reset();
}

TEST(Find, AsksForTheRangeAtEveryCallAndNothingOfAnEmptyOne) {
    SimPlatform::Reset();
    std::vector<std::uint8_t> first(Page, 0x90);
    std::vector<std::uint8_t> second(Page, 0x90);
    std::memcpy(&second[40], ResolverPattern.bytes, 19);
    SimPlatform::AddRegion(first.data(), Page, true, false);
    SimPlatform::AddRegion(second.data(), Page, true, false);

    SimPlatform::SetHostImage(first.data(), Page);
    EXPECT_EQ(PatternScanner::Find(ResolverPattern), nullptr);
    SimPlatform::SetHostImage(second.data(), Page);
    EXPECT_EQ(PatternScanner::Find(ResolverPattern), &second[40]);

    const std::size_t queries = SimPlatform::QueryCount();
    SimPlatform::SetHostImage(nullptr, 0);
    EXPECT_EQ(PatternScanner::Find(ResolverPattern), nullptr);
    SimPlatform::SetHostImage(second.data(), 0);
    EXPECT_EQ(PatternScanner::Find(ResolverPattern), nullptr);
    EXPECT_EQ(SimPlatform::QueryCount(), queries);
    SimPlatform::Reset();
}

// One pass for several patterns answers, for each, what a search of its own answers: over
// images cut into readable and unreadable regions, with occurrences of every pattern planted
// (several at one start, overlapping, at region edges), and more patterns than one pass takes.
TEST(FindEach, AnswersForEachPatternWhatItsOwnSearchAnswers) {
    std::mt19937 random(5);
    const std::size_t count = std::size(PatternTable);
    for (int image = 0; image < 40; ++image) {
        SimPlatform::Reset();
        std::vector<std::uint8_t> memory = Noise(PatternTable[random() % count], 3 * Page, random);
        for (int plant = 0; plant < 6; ++plant) {
            Plant(memory, random() % memory.size(), PatternTable[random() % count], random);
        }
        if (image % 4 == 0) {
            // A resolver start that is also the single byte's and the sparse pattern's.
            Plant(memory, 1000, ResolverPattern, random);
        }
        std::size_t offset = 0;
        while (offset < memory.size()) {
            const std::size_t size = std::min<std::size_t>(memory.size() - offset, 1 + random() % Page);
            SimPlatform::AddRegion(&memory[offset], size, random() % 4 != 0, false);
            offset += size;
        }
        SimPlatform::SetHostImage(memory.data(), static_cast<std::uint32_t>(memory.size()));
        const BytePattern* patterns[std::size(PatternTable) + 1];
        for (std::size_t i = 0; i < count; ++i) {
            patterns[i] = &PatternTable[i];
        }
        patterns[count] = nullptr;
        const std::uint8_t* matches[std::size(PatternTable) + 1];
        const std::size_t ranges = SimPlatform::ModuleRangeCount();
        PatternScanner::FindEach(patterns, matches, count + 1);
        EXPECT_EQ(SimPlatform::ModuleRangeCount(), ranges + 2) << "seven patterns take two passes";
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(OffsetOf(matches[i], memory), OffsetOf(PatternScanner::Find(PatternTable[i]), memory))
                << "image " << image << ", mask " << PatternTable[i].mask;
        }
        EXPECT_EQ(matches[count], nullptr);
    }
    SimPlatform::Reset();
}

// Find over real pages that the platform calls readable, some of which another thread has made
// no-access since (here: before the search, behind the memory map's back). Eighty pages: more
// than one guarded chunk of the search.
class FindOverRevokedPages : public testing::Test {
  protected:
    static constexpr std::size_t Pages = 80;
    std::uint8_t* pages = SimAllocatePages(Pages);

    void SetUp() override {
        ASSERT_NE(pages, nullptr);
        SimPlatform::Reset();
        Platform::InstallFaultGuard();
    }
    void TearDown() override {
        SimProtectPages(pages, Pages, SimPageAccess::ReadWrite);
        SimFreePages(pages, Pages);
        Platform::RemoveFaultGuard();
        SimPlatform::Reset();
    }
    // Plants the patterns, declares every page readable, then revokes some.
    void Lay(const std::vector<std::pair<const BytePattern*, std::size_t>>& plants,
             const std::vector<std::size_t>& revoked) {
        SimProtectPages(pages, Pages, SimPageAccess::ReadWrite);
        std::memset(pages, 0x90, Pages * Page);
        for (const auto& [pattern, at] : plants) {
            std::memcpy(pages + at, pattern->bytes, LengthOf(*pattern));
        }
        SimPlatform::Reset();
        SimPlatform::SetHostImage(pages, static_cast<std::uint32_t>(Pages * Page));
        SimPlatform::AddRegion(pages, Pages * Page, true, false);
        for (const std::size_t page : revoked) {
            ASSERT_TRUE(SimProtectPages(pages + page * Page, 1, SimPageAccess::None));
        }
    }
    std::ptrdiff_t OffsetIn(const std::uint8_t* found) const { return found == nullptr ? -1 : found - pages; }
};

struct RevokedCase {
    const char* name;
    std::vector<std::size_t> revoked;
    std::vector<std::size_t> plants; // where the resolver pattern starts
    std::ptrdiff_t expected;
};

const RevokedCase RevokedCases[] = {
    {"a match before the revoked page", {3}, {2 * Page + 100, 5 * Page}, 2 * Page + 100},
    {"a match inside the revoked page is passed over", {3}, {3 * Page + 100, 5 * Page + 7}, 5 * Page + 7},
    {"a match running into the revoked page", {3}, {3 * Page - 10, 4 * Page}, 4 * Page},
    {"a match running out of the revoked page", {3}, {4 * Page - 10, 4 * Page + 40}, 4 * Page + 40},
    {"the first page revoked", {0}, {50, Page + 50}, Page + 50},
    {"two revoked pages side by side", {10, 11}, {10 * Page + 5, 11 * Page + 5, 12 * Page}, 12 * Page},
    {"a match across the edge of two guarded chunks", {70}, {64 * Page - 5}, 64 * Page - 5},
    {"a revoked page in the second chunk, the match before it in the first",
     {66},
     {64 * Page - 3, 66 * Page},
     64 * Page - 3},
    {"a revoked page in the second chunk, the match after it", {66}, {66 * Page + 10, 70 * Page}, 70 * Page},
    {"a match ending right before the revoked last page", {79}, {79 * Page - 19}, 79 * Page - 19},
    {"a match only in revoked pages", {5, 40}, {5 * Page, 40 * Page + 1}, -1},
};

TEST_F(FindOverRevokedPages, FindsTheLowestMatchInWhatCouldBeRead) {
    for (const RevokedCase& c : RevokedCases) {
        std::vector<std::pair<const BytePattern*, std::size_t>> plants;
        for (const std::size_t at : c.plants) {
            plants.emplace_back(&ResolverPattern, at);
        }
        Lay(plants, c.revoked);
        EXPECT_EQ(OffsetIn(PatternScanner::Find(ResolverPattern)), c.expected) << c.name;
    }
}

TEST_F(FindOverRevokedPages, EveryPageRevokedFindsNothing) {
    std::vector<std::size_t> all;
    for (std::size_t page = 0; page < Pages; ++page) {
        all.push_back(page);
    }
    Lay({{&ResolverPattern, 100}}, all);
    EXPECT_EQ(PatternScanner::Find(ResolverPattern), nullptr);
}

// One pass for three patterns where one was found before the fault, one lies in the revoked
// page and again after it, and one only after it.
TEST_F(FindOverRevokedPages, OnePassGoesOnPastTheFaultForThePatternsStillOpen) {
    Lay({{&ResolverPattern, Page + 5},
         {&RappelPermissionPattern.pattern, 3 * Page + 8},
         {&RappelPermissionPattern.pattern, 70 * Page},
         {&WeaponBlockPattern.pattern, 75 * Page + 1}},
        {3});
    const BytePattern* patterns[] = {&ResolverPattern, &RappelPermissionPattern.pattern,
                                     &WeaponBlockPattern.pattern};
    const std::uint8_t* matches[3];
    PatternScanner::FindEach(patterns, matches, 3);
    EXPECT_EQ(OffsetIn(matches[0]), static_cast<std::ptrdiff_t>(Page + 5));
    EXPECT_EQ(OffsetIn(matches[1]), static_cast<std::ptrdiff_t>(70 * Page));
    EXPECT_EQ(OffsetIn(matches[2]), static_cast<std::ptrdiff_t>(75 * Page + 1));
}

} // namespace
