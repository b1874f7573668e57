// Find and FindEach over the host image: only its readable spans, as the memory map reports
// them; pages made no-access behind the map's back passed over; one pass answering for each
// pattern what its own search answers; on every path, with every prefetch choice and with the
// loop the scanner measures while it searches.
#include "scanner/image_walk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "reference_find.h"
#include "scanner/loop_measure.h"
#include "scanner/pattern_scanner.h"
#include "scanner_test_support.h"
#include "sim_platform.h"
#include "test_seams.h"

namespace {

using PatternScanner::Prefetch;
using PatternScanner::ScanPath;

constexpr std::size_t Page = 4096;

// Every tuning of the span tests, and the scanner's own: the loop it measures.
std::vector<Tuning> WalkTunings() {
    std::vector<Tuning> tunings(std::begin(Tunings), std::end(Tunings));
    tunings.push_back({{ScanPath::Measured, Prefetch::Measured}, "Measured"});
    return tunings;
}

class ImageWalkTuned : public ScannerTuned {
  protected:
    void SetUp() override {
        ScannerTuned::SetUp();
        ResetScannerState();
        SimPlatform::Reset();
    }
    void TearDown() override {
        ResetScannerState();
        SimPlatform::Reset();
    }
    const std::uint8_t* Find(const BytePattern& pattern) const {
        const BytePattern* patterns[] = {&pattern};
        const std::uint8_t* match = nullptr;
        PatternScanner::FindEachWith(Tuned(), patterns, &match, 1);
        return match;
    }
};

// Find over a host image of four pages, laid out as regions that the platform reports.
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

TEST_P(ImageWalkTuned, SearchesOnlyTheReadableSpansOfTheImageRange) {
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
        EXPECT_EQ(OffsetIn(Find(ResolverPattern), memory.data()), c.expected) << c.name;
    }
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

// Find answers as FindEach of the one pattern, bad patterns included: nothing for one that
// cannot be searched, and for wildcards only the first readable start where they fit.
TEST(Find, AnswersAsFindEachOfThePatternAlone) {
    SimPlatform::Reset();
    std::vector<std::uint8_t> memory(3 * Page, 0x90);
    std::memcpy(&memory[2 * Page + 40], ResolverPattern.bytes, 19);
    SimPlatform::AddRegion(&memory[0], Page, false, false);
    SimPlatform::AddRegion(&memory[Page], 10, true, false);
    SimPlatform::AddRegion(&memory[Page + 10], Page - 10, false, false);
    SimPlatform::AddRegion(&memory[2 * Page], Page, true, false);
    SimPlatform::SetHostImage(memory.data(), 3 * Page);
    const std::uint8_t ab[] = {0xAB, 0xAB};
    const struct {
        const char* name;
        BytePattern pattern;
        std::ptrdiff_t expected;
    } cases[] = {
        {"a compiled pattern", ResolverPattern, 2 * Page + 40},
        {"a pattern made at run time, absent", {"xx", ab}, -1},
        {"an empty mask", {"", ab}, -1},
        {"no mask", {nullptr, ab}, -1},
        {"no bytes", {"xx", nullptr}, -1},
        {"wildcards as long as the short readable span", {"??????????", ab}, Page},
        {"one wildcard longer", {"???????????", ab}, 2 * Page},
    };
    for (const auto& c : cases) {
        const BytePattern* patterns[] = {&c.pattern};
        const std::uint8_t* each = memory.data();
        PatternScanner::FindEach(patterns, &each, 1);
        EXPECT_EQ(OffsetIn(each, memory.data()), c.expected) << c.name;
        EXPECT_EQ(OffsetIn(PatternScanner::Find(c.pattern), memory.data()), c.expected) << c.name;
    }
    SimPlatform::Reset();
}

// One pass for several patterns answers, for each, what a search of its own answers: over
// images cut into readable and unreadable regions, with occurrences of every pattern planted
// (several at one start, overlapping, at region edges), and more patterns than one pass takes.
TEST_P(ImageWalkTuned, OnePassAnswersForEachPatternWhatItsOwnSearchAnswers) {
    std::mt19937 random(5);
    // The table twice, and a null pattern: two passes.
    std::vector<const BytePattern*> patterns;
    for (int twice = 0; twice < 2; ++twice) {
        for (const BytePattern& pattern : PatternTable) {
            patterns.push_back(&pattern);
        }
    }
    patterns.push_back(nullptr);
    for (int image = 0; image < 40; ++image) {
        SimPlatform::Reset();
        std::vector<std::uint8_t> memory = Noise(PatternTable[random() % PatternCount], 3 * Page, random);
        for (int plant = 0; plant < 6; ++plant) {
            Plant(memory, random() % memory.size(), PatternTable[random() % PatternCount], random);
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
        std::vector<const std::uint8_t*> matches(patterns.size());
        const std::size_t ranges = SimPlatform::ModuleRangeCount();
        PatternScanner::FindEachWith(Tuned(), patterns.data(), matches.data(), patterns.size());
        EXPECT_EQ(SimPlatform::ModuleRangeCount(), ranges + 2) << "seventeen patterns take two passes";
        for (std::size_t i = 0; i + 1 < patterns.size(); ++i) {
            EXPECT_EQ(OffsetIn(matches[i], memory.data()), OffsetIn(Find(*patterns[i]), memory.data()))
                << "image " << image << ", mask " << patterns[i]->mask;
        }
        EXPECT_EQ(matches.back(), nullptr);
    }
}

// Real pages that the platform calls readable, some of which another thread has made no-access
// since (here: before the search, behind the memory map's back).
struct RevokedPages {
    std::size_t count;
    std::uint8_t* pages = SimAllocatePages(count);

    explicit RevokedPages(std::size_t pageCount) : count(pageCount) {}
    ~RevokedPages() {
        if (pages != nullptr) {
            SimProtectPages(pages, count, SimPageAccess::ReadWrite);
            SimFreePages(pages, count);
        }
    }
    RevokedPages(const RevokedPages&) = delete;
    RevokedPages& operator=(const RevokedPages&) = delete;

    // Fills the pages with `memory` (or 0x90), plants the patterns, declares every page
    // readable, then revokes some.
    void Lay(const std::vector<std::uint8_t>& memory,
             const std::vector<std::pair<const BytePattern*, std::size_t>>& plants,
             const std::vector<std::size_t>& revoked) const {
        SimProtectPages(pages, count, SimPageAccess::ReadWrite);
        std::memset(pages, 0x90, count * Page);
        if (!memory.empty()) {
            std::memcpy(pages, memory.data(), std::min(memory.size(), count * Page));
        }
        for (const auto& [pattern, at] : plants) {
            std::memcpy(pages + at, pattern->bytes, LengthOf(*pattern));
        }
        SimPlatform::Reset();
        SimPlatform::SetHostImage(pages, static_cast<std::uint32_t>(count * Page));
        SimPlatform::AddRegion(pages, count * Page, true, false);
        for (const std::size_t page : revoked) {
            SimProtectPages(pages + page * Page, 1, SimPageAccess::None);
        }
    }

    // The reference: the lowest match within a run of pages that were not revoked.
    const std::uint8_t* Expected(const BytePattern& pattern, const std::vector<std::size_t>& revoked) const {
        std::vector<bool> gone(count);
        for (const std::size_t page : revoked) {
            gone[page] = true;
        }
        for (std::size_t run = 0; run < count;) {
            std::size_t end = run;
            while (end < count && !gone[end]) {
                ++end;
            }
            if (end > run) {
                if (const std::uint8_t* match =
                        ReferenceFind(pages + run * Page, pages + end * Page, pattern)) {
                    return match;
                }
            }
            run = end + 1;
        }
        return nullptr;
    }
};

// Eighty pages: more than one guarded chunk of the search.
class FindOverRevokedPages : public ImageWalkTuned {
  protected:
    static constexpr std::size_t Pages = 80;
    RevokedPages storage{Pages};

    void SetUp() override {
        ImageWalkTuned::SetUp();
        ASSERT_NE(storage.pages, nullptr);
        Platform::InstallFaultGuard();
    }
    void TearDown() override {
        Platform::RemoveFaultGuard();
        ImageWalkTuned::TearDown();
    }
    std::ptrdiff_t OffsetOf(const std::uint8_t* found) const { return OffsetIn(found, storage.pages); }
};

struct RevokedCase {
    std::string name;
    std::vector<std::size_t> revoked;
    std::vector<std::size_t> plants; // where the pattern starts
    std::ptrdiff_t expected;
    const BytePattern* pattern = &ResolverPattern;
};

// Four fixed bytes and 62 wildcards after them, or before them: a match whose last (first) bytes
// the loops never need to read.
constexpr std::size_t WildcardRun = 62;
const std::string TrailingWildcardsMask = "xxxx" + std::string(WildcardRun, '?');
const std::string LeadingWildcardsMask = std::string(WildcardRun, '?') + "xxxx";
const std::uint8_t TrailingWildcardsBytes[WildcardRun + 4] = {0xDE, 0xAD, 0xBE, 0xEF};
const std::vector<std::uint8_t> LeadingWildcardsBytes = [] {
    std::vector<std::uint8_t> bytes(WildcardRun + 4);
    bytes[WildcardRun] = 0xDE;
    bytes[WildcardRun + 1] = 0xAD;
    bytes[WildcardRun + 2] = 0xBE;
    bytes[WildcardRun + 3] = 0xEF;
    return bytes;
}();
const BytePattern TrailingWildcards{TrailingWildcardsMask.c_str(), TrailingWildcardsBytes};
const BytePattern LeadingWildcards{LeadingWildcardsMask.c_str(), LeadingWildcardsBytes.data()};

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

// The rows above, and a copy of a pattern with a run of wildcards whose wildcard bytes, from one
// to all of them, lie in a revoked page: at a page inside a guarded chunk and at page 64, the
// first of the second chunk where chunks are 256 KiB, the fixed bytes before them (trailing) or
// after them (leading). The match holds bytes that cannot be read, so it does not count,
// whatever the path reads of it; the copy after the revoked page is the answer.
std::vector<RevokedCase> RevokedCasesWithCrossings() {
    std::vector<RevokedCase> cases(std::begin(RevokedCases), std::end(RevokedCases));
    const std::size_t length = WildcardRun + 4;
    for (std::size_t in = 1; in <= WildcardRun; ++in) {
        for (const std::size_t page : {std::size_t{2}, std::size_t{64}}) {
            const std::string where = " in revoked page " + std::to_string(page);
            cases.push_back({"trailing wildcards, the last " + std::to_string(in) + where,
                             {page},
                             {page * Page - (length - in), (page + 8) * Page},
                             static_cast<std::ptrdiff_t>((page + 8) * Page),
                             &TrailingWildcards});
            cases.push_back({"leading wildcards, the first " + std::to_string(in) + where,
                             {page},
                             {(page + 1) * Page - in, (page + 8) * Page},
                             static_cast<std::ptrdiff_t>((page + 8) * Page),
                             &LeadingWildcards});
        }
    }
    return cases;
}

// Each row's pattern alone, and in a pass beside a pattern found nowhere, which keeps the pass
// reading past the row's match: one answer either way.
TEST_P(FindOverRevokedPages, FindsTheLowestMatchInWhatCouldBeRead) {
    for (const RevokedCase& c : RevokedCasesWithCrossings()) {
        std::vector<std::pair<const BytePattern*, std::size_t>> plants;
        for (const std::size_t at : c.plants) {
            plants.emplace_back(c.pattern, at);
        }
        storage.Lay({}, plants, c.revoked);
        EXPECT_EQ(OffsetOf(Find(*c.pattern)), c.expected) << c.name << ", alone";
        const BytePattern* patterns[] = {c.pattern, &WeaponInfoTablePattern.pattern};
        const std::uint8_t* matches[2];
        PatternScanner::FindEachWith(Tuned(), patterns, matches, 2);
        EXPECT_EQ(OffsetOf(matches[0]), c.expected) << c.name << ", in a pass";
        EXPECT_EQ(matches[1], nullptr) << c.name << ", in a pass";
    }
}

TEST_P(FindOverRevokedPages, EveryPageRevokedFindsNothing) {
    std::vector<std::size_t> all;
    for (std::size_t page = 0; page < Pages; ++page) {
        all.push_back(page);
    }
    storage.Lay({}, {{&ResolverPattern, 100}}, all);
    EXPECT_EQ(Find(ResolverPattern), nullptr);
}

// One pass for three patterns where one was found before the fault, one lies in the revoked
// page and again after it, and one only after it.
TEST_P(FindOverRevokedPages, OnePassGoesOnPastTheFaultForThePatternsStillOpen) {
    storage.Lay({},
                {{&ResolverPattern, Page + 5},
                 {&RappelPermissionPattern.pattern, 3 * Page + 8},
                 {&RappelPermissionPattern.pattern, 70 * Page},
                 {&WeaponBlockPattern.pattern, 75 * Page + 1}},
                {3});
    const BytePattern* patterns[] = {&ResolverPattern, &RappelPermissionPattern.pattern,
                                     &WeaponBlockPattern.pattern};
    const std::uint8_t* matches[3];
    PatternScanner::FindEachWith(Tuned(), patterns, matches, 3);
    EXPECT_EQ(OffsetOf(matches[0]), static_cast<std::ptrdiff_t>(Page + 5));
    EXPECT_EQ(OffsetOf(matches[1]), static_cast<std::ptrdiff_t>(70 * Page));
    EXPECT_EQ(OffsetOf(matches[2]), static_cast<std::ptrdiff_t>(75 * Page + 1));
}

// Natively only: the simulated host's fault guard lets a test act at the moment of a fault, as
// another host thread may; under Wine the plugin's own guard runs, and the walk it serves is the
// same code.
#ifndef _WIN32
// What another host thread does at the moment of the first fault: it makes the pages from
// `from` on no-access, and the memory map says so.
struct LateRevocation {
    std::uint8_t* from = nullptr;
    std::size_t pages = 0;
    bool done = false;
};
LateRevocation Revocation;

void RevokeAtTheFault(std::uintptr_t) {
    if (!Revocation.done) {
        Revocation.done = true;
        SimProtectPages(Revocation.from, Revocation.pages, SimPageAccess::None);
        SimPlatform::AddRegion(Revocation.from, Revocation.pages * Page, false, false);
    }
}

// A match found in a chunk that a fault then ended is not kept when the memory around the fault,
// unreadable now, reaches back into it: the chunk is searched again up to that memory. Here the
// weapon block's first occurrence runs into page 20, which the fault at page 25 shows to be part
// of an unreadable run from page 20 on; the one after that run is the answer.
TEST_P(FindOverRevokedPages, AMatchRunningIntoWhatAFaultShowedUnreadableIsNotKept) {
    storage.Lay({},
                {{&WeaponBlockPattern.pattern, 20 * Page - 4},
                 {&WeaponBlockPattern.pattern, 30 * Page},
                 {&ResolverPattern, 60 * Page}},
                {25});
    Revocation = {storage.pages + 20 * Page, 6, false};
    SimPlatform::SetGuardedFaultWatch(RevokeAtTheFault);
    const BytePattern* patterns[] = {&WeaponBlockPattern.pattern, &ResolverPattern};
    const std::uint8_t* matches[2];
    PatternScanner::FindEachWith(Tuned(), patterns, matches, 2);
    SimPlatform::SetGuardedFaultWatch(nullptr);
    EXPECT_TRUE(Revocation.done);
    EXPECT_EQ(OffsetOf(matches[0]), static_cast<std::ptrdiff_t>(30 * Page));
    EXPECT_EQ(OffsetOf(matches[1]), static_cast<std::ptrdiff_t>(60 * Page));
}

#endif

INSTANTIATE_TEST_SUITE_P(Tunings, ImageWalkTuned, testing::ValuesIn(WalkTunings()), TuningName);
INSTANTIATE_TEST_SUITE_P(Tunings, FindOverRevokedPages, testing::ValuesIn(WalkTunings()), TuningName);

// The first search of a fresh plugin measures its loop on its first chunks, each a part of the
// search, then keeps the fastest choice: over an image of twenty chunks, with pages revoked
// among the chunks it measures on, and the patterns planted after them (one across the edge of
// two chunks), every answer is the reference's, while measuring and after; and both loops end
// up measured.
class FindWhileMeasuring : public testing::Test {
  protected:
    static constexpr std::size_t Chunk = 64 * Page;
    // The chunks that measuring takes, all of them before the first planted pattern.
    static constexpr std::size_t Trials = TrialRounds * MostChoices;
    static constexpr std::size_t Pages = (Trials + 11) * 64;
    RevokedPages storage{Pages};

    void SetUp() override {
        ASSERT_NE(storage.pages, nullptr);
        ResetScannerState();
        Platform::InstallFaultGuard();
    }
    void TearDown() override {
        Platform::RemoveFaultGuard();
        ResetScannerState();
        SimPlatform::Reset();
    }
};

// Noise of the patterns with every occurrence that it holds by chance broken, so that the chunks
// before the planted ones find nothing and so count as trials.
std::vector<std::uint8_t> NoiseWithoutMatches(const std::vector<const BytePattern*>& patterns,
                                              std::size_t size, std::mt19937& random) {
    std::vector<std::uint8_t> noise = NoiseOf(patterns, size, random);
    for (bool broken = true; broken;) {
        broken = false;
        for (const BytePattern* pattern : patterns) {
            const std::uint8_t* const begin = noise.data();
            for (const std::uint8_t* match = ReferenceFind(begin, begin + size, *pattern); match != nullptr;
                 match = ReferenceFind(match, begin + size, *pattern)) {
                noise[static_cast<std::size_t>(match - begin) + pattern->plan->anchor] ^= 0x40;
                broken = true;
            }
        }
    }
    return noise;
}

// A match that begins in one guarded chunk and runs into the next is found, at the edge of the
// chunks of every size (256 KiB while a chunk must stay in cache or be a trial; 1 MiB for the
// other filters; 4 MiB for one pattern and the AVX-512 filter), its first byte 1, 7 or 18 bytes
// before the edge (the resolver pattern is 19 bytes long); searched alone, and in a pass with a
// pattern that is not there, which keeps the filter of several patterns running.
TEST_P(ImageWalkTuned, FindsAMatchRunningAcrossTheEdgeOfTwoChunks) {
    constexpr std::size_t Cached = std::size_t{256} << 10;
    constexpr std::size_t Streaming = std::size_t{1} << 20;
    constexpr std::size_t Long = std::size_t{4} << 20;
    std::mt19937 random(29);
    const std::vector<std::uint8_t> noise =
        NoiseWithoutMatches({&ResolverPattern, &WeaponBlockPattern.pattern}, Long + Cached, random);
    for (const std::size_t edge : {Cached, Streaming, Long}) {
        for (const std::size_t before : {std::size_t{1}, std::size_t{7}, std::size_t{18}}) {
            std::vector<std::uint8_t> memory = noise;
            Plant(memory, edge - before, ResolverPattern, random);
            const std::uint8_t* const begin = memory.data();
            ASSERT_EQ(OffsetIn(ReferenceFind(begin, begin + memory.size(), ResolverPattern), begin),
                      static_cast<std::ptrdiff_t>(edge - before));
            ASSERT_EQ(ReferenceFind(begin, begin + memory.size(), WeaponBlockPattern.pattern), nullptr);
            SimPlatform::Reset();
            SimPlatform::AddRegion(begin, memory.size(), true, false);
            SimPlatform::SetHostImage(begin, static_cast<std::uint32_t>(memory.size()));
            EXPECT_EQ(OffsetIn(Find(ResolverPattern), begin), static_cast<std::ptrdiff_t>(edge - before))
                << "edge " << edge << ", " << before << " bytes before it";
            const BytePattern* patterns[] = {&WeaponBlockPattern.pattern, &ResolverPattern};
            const std::uint8_t* matches[2];
            PatternScanner::FindEachWith(Tuned(), patterns, matches, 2);
            EXPECT_EQ(matches[0], nullptr)
                << "edge " << edge << ", " << before << " bytes before it, in a pass";
            EXPECT_EQ(OffsetIn(matches[1], begin), static_cast<std::ptrdiff_t>(edge - before))
                << "edge " << edge << ", " << before << " bytes before it, in a pass";
        }
    }
}

TEST_F(FindWhileMeasuring, AnswersAsTheReferenceWhileMeasuringAndAfter) {
    std::mt19937 random(23);
    const std::vector<const BytePattern*> real = PatternSets()[1];
    const std::vector<std::uint8_t> noise = NoiseWithoutMatches(real, Pages * Page, random);
    for (int layout = 0; layout < 4; ++layout) {
        if (layout % 2 == 0) {
            ResetScannerState();
        }
        const std::vector<std::pair<const BytePattern*, std::size_t>> plants = {
            {real[0], (Trials + 4) * Chunk + random() % Chunk},
            {real[1], (Trials + 6) * Chunk - 1 - random() % 8},
            {real[2], (Trials + 8) * Chunk + random() % Chunk},
            {real[3], (Trials + 10) * Chunk + random() % (Chunk - 64)},
        };
        const std::vector<std::size_t> revoked = {2 * 64 + random() % 64, 8 * 64 + random() % 64};
        storage.Lay(noise, plants, revoked);
        std::vector<const std::uint8_t*> matches(real.size());
        PatternScanner::FindEach(real.data(), matches.data(), real.size());
        for (std::size_t i = 0; i < real.size(); ++i) {
            EXPECT_EQ(OffsetIn(matches[i], storage.pages),
                      OffsetIn(storage.Expected(*real[i], revoked), storage.pages))
                << "layout " << layout << ", mask " << real[i]->mask;
        }
        EXPECT_EQ(PatternScanner::Find(*real[3]), storage.Expected(*real[3], revoked)) << "layout " << layout;
        EXPECT_TRUE(LoopMeasure::IsMeasured(ScanLoop::SeveralPatterns)) << "layout " << layout;
        EXPECT_TRUE(LoopMeasure::IsMeasured(ScanLoop::OnePattern)) << "layout " << layout;
    }
}

// A chunk that a fault ended is no trial, nor is one that found a match, nor the few pages of one
// searched again up to the fault: only whole chunks that read all they were given count, each
// through the next of the choices, whichever path it is of.
TEST_F(FindWhileMeasuring, CountsOnlyChunksReadWholeAsTrials) {
    storage.Lay({}, {{&ResolverPattern, 5 * Chunk + 100}}, {64 + 3, 2 * 64 + 7});
    EXPECT_EQ(PatternScanner::Find(ResolverPattern), storage.pages + 5 * Chunk + 100);
    const LoopTrials& trials = LoopMeasure::TrialsOf(ScanLoop::OnePattern);
    const std::size_t choices = LoopMeasure::TrialChoices().count;
    // Whole: pages [0, 64), [68, 132), [136, 200) and [200, 264); the chunk from page 264 found
    // the match, the two holding a revoked page faulted, and their pages before it are too few.
    for (std::size_t i = 0; i < choices; ++i) {
        const std::size_t whole = 4 / choices + (i < 4 % choices ? 1 : 0);
        EXPECT_EQ(trials.trials[i], whole) << "choice " << i;
    }
    EXPECT_FALSE(trials.measured);
}

} // namespace
