#include "probes/code_pattern_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "probe_test_support.h"
#include "probes/code_patterns.h"
#include "scanner/pattern_scanner.h"

namespace {

using ProbeCacheTest = ProbeTest;

TEST_F(ProbeCacheTest, FindsAllFourResultsInTheStandInHostImage) {
    EXPECT_EQ(GetResolver(), HostImageResolver);
    EXPECT_EQ(GetRappelFlagOffset(), HOST_RAPPEL_PERMISSION_OFFSET);
    EXPECT_EQ(GetWeaponBlockOffset(), HOST_WEAPON_BLOCK_OFFSET);
    EXPECT_EQ(GetWeaponInfoTableAddress(), reinterpret_cast<const std::uint8_t*>(&HostImageWeaponInfoTable));
}

// The match is the start of a real routine: calling it with the platform's convention
// resolves handles through the pool, and answers null where the routine has no object.
TEST_F(ProbeCacheTest, TheFoundResolverResolvesHandlesWhenCalled) {
    SetEntities({0x100, SIZE_MAX, 0x200});
    const void* resolver = GetResolver();
    ASSERT_NE(resolver, nullptr);
    EXPECT_EQ(Platform::CallEntityAddressResolver(resolver, 0), arena.At(0x100));
    EXPECT_EQ(Platform::CallEntityAddressResolver(resolver, 1), nullptr);
    EXPECT_EQ(Platform::CallEntityAddressResolver(resolver, 2), arena.At(0x200));
    EXPECT_EQ(Platform::CallEntityAddressResolver(resolver, 3), nullptr);
    EXPECT_EQ(Platform::CallEntityAddressResolver(resolver, -1), nullptr);
}

enum class Accessor { RappelPermission, WeaponBlock, WeaponInfoTable };

// Each accessor's pattern, and where the tests expect its displacement and the end of the
// instruction that holds it: read off the instructions' encoding here, on the tests' own, so that
// a wrong place in a pattern cannot hide in the tests too.
struct PatternFacts {
    const BytePattern* pattern;
    std::size_t displacementAt;
    std::size_t instructionEnd;
};

PatternFacts FactsOf(Accessor accessor) {
    switch (accessor) {
    case Accessor::RappelPermission:
        return {&RappelPermissionPattern.pattern, 7, 11}; // 8B 80 disp32 at +5
    case Accessor::WeaponBlock:
        return {&WeaponBlockPattern.pattern, 3, 7}; // 48 8B 9B disp32 at +0
    case Accessor::WeaponInfoTable:
        return {&WeaponInfoTablePattern.pattern, 3, 7}; // 48 8B 1D disp32 at +0
    }
    return {nullptr, 0, 0};
}

// What the accessor returns, as an integer: the offsets sign-extended, the address as is.
std::int64_t Get(Accessor accessor) {
    switch (accessor) {
    case Accessor::RappelPermission:
        return GetRappelFlagOffset();
    case Accessor::WeaponBlock:
        return GetWeaponBlockOffset();
    case Accessor::WeaponInfoTable:
        return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(GetWeaponInfoTableAddress()));
    }
    return 0;
}

// A host image of 256 bytes holding the accessor's pattern at offset 64 with a displacement.
struct SyntheticImage {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(256, 0x90);
    static constexpr std::size_t MatchOffset = 64;

    void Plant(Accessor accessor, std::int32_t displacement) {
        const PatternFacts facts = FactsOf(accessor);
        std::memcpy(&bytes[MatchOffset], facts.pattern->bytes, std::strlen(facts.pattern->mask));
        std::memcpy(&bytes[MatchOffset + facts.displacementAt], &displacement, sizeof displacement);
    }
    void Clear() { std::fill(bytes.begin(), bytes.end(), std::uint8_t{0x90}); }
    void Use() const {
        SimPlatform::SetHostImage(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        SimPlatform::AddRegion(bytes.data(), bytes.size(), true, false);
    }
    std::int64_t MatchAddress() const { return reinterpret_cast<std::int64_t>(&bytes[MatchOffset]); }
};

struct DisplacementCase {
    Accessor accessor;
    std::int32_t displacement;
};

const DisplacementCase DisplacementCases[] = {
    {Accessor::RappelPermission, 0x1C8},
    {Accessor::RappelPermission, -16},
    {Accessor::RappelPermission, INT32_MIN},
    {Accessor::WeaponBlock, 0x318},
    {Accessor::WeaponBlock, -8},
    {Accessor::WeaponBlock, INT32_MAX},
    {Accessor::WeaponInfoTable, 0x1000},
    {Accessor::WeaponInfoTable, -0x20},
    {Accessor::WeaponInfoTable, INT32_MIN},
    {Accessor::WeaponInfoTable, -7},
};

// Offsets are the signed displacement itself; the table's address is relative to the end of
// the instruction that holds the displacement.
TEST_F(ProbeCacheTest, ReadsSignedDisplacementsOutOfTheMatch) {
    for (const DisplacementCase& c : DisplacementCases) {
        SimPlatform::Reset();
        ResetProbeState();
        SyntheticImage image;
        image.Plant(c.accessor, c.displacement);
        image.Use();
        const auto instructionEnd = static_cast<std::int64_t>(FactsOf(c.accessor).instructionEnd);
        const std::int64_t expected = c.accessor == Accessor::WeaponInfoTable
                                          ? image.MatchAddress() + instructionEnd + c.displacement
                                          : c.displacement;
        EXPECT_EQ(Get(c.accessor), expected)
            << "accessor " << static_cast<int>(c.accessor) << ", displacement " << c.displacement;
    }
}

TEST_F(ProbeCacheTest, SearchesTheResolverOnceWhetherFoundOrNot) {
    SyntheticImage empty;
    empty.Use();
    EXPECT_EQ(GetResolver(), nullptr);
    EXPECT_TRUE(ProbeCache.resolverSearched);
    const std::size_t queries = SimPlatform::QueryCount();
    UseHostImage();
    EXPECT_EQ(GetResolver(), nullptr);
    EXPECT_EQ(SimPlatform::QueryCount(), queries);

    ResetProbeState();
    EXPECT_EQ(GetResolver(), HostImageResolver);
    empty.Use();
    const std::size_t afterFound = SimPlatform::QueryCount();
    EXPECT_EQ(GetResolver(), HostImageResolver);
    EXPECT_EQ(SimPlatform::QueryCount(), afterFound);
}

// Not found, and a match whose displacement is 0, both leave the value unfound: every call
// searches again, until a search succeeds; after that no call searches.
TEST_F(ProbeCacheTest, SearchesTheOtherThreeAtEveryCallUntilFound) {
    for (const Accessor accessor :
         {Accessor::RappelPermission, Accessor::WeaponBlock, Accessor::WeaponInfoTable}) {
        SimPlatform::Reset();
        ResetProbeState();
        SyntheticImage image;
        image.Use();
        for (int call = 0; call < 2; ++call) {
            const std::size_t queries = SimPlatform::QueryCount();
            EXPECT_EQ(Get(accessor), 0) << "accessor " << static_cast<int>(accessor);
            EXPECT_GT(SimPlatform::QueryCount(), queries) << "accessor " << static_cast<int>(accessor);
        }
        if (accessor != Accessor::WeaponInfoTable) {
            image.Plant(accessor, 0);
            const std::size_t queries = SimPlatform::QueryCount();
            EXPECT_EQ(Get(accessor), 0);
            EXPECT_EQ(Get(accessor), 0);
            EXPECT_GE(SimPlatform::QueryCount(), queries + 2) << "a zero displacement is searched again";
        }
        image.Plant(accessor, 0x40);
        const std::int64_t found = Get(accessor);
        EXPECT_NE(found, 0);
        image.Clear();
        const std::size_t queries = SimPlatform::QueryCount();
        EXPECT_EQ(Get(accessor), found);
        EXPECT_EQ(SimPlatform::QueryCount(), queries) << "accessor " << static_cast<int>(accessor);
    }
}

// The first rappel request asks for the resolver, then the rappel permission offset; the first armed pilot
// set-up for the weapon-info table and the weapon block. With all four in the image, that is
// one pass over it in all.
TEST_F(ProbeCacheTest, TheFirstUseSearchesTheImageOnceForAllFour) {
    const std::size_t passes = SimPlatform::ModuleRangeCount();
    EXPECT_EQ(GetResolver(), HostImageResolver);
    EXPECT_EQ(GetRappelFlagOffset(), HOST_RAPPEL_PERMISSION_OFFSET);
    EXPECT_EQ(GetWeaponInfoTableAddress(), reinterpret_cast<const std::uint8_t*>(&HostImageWeaponInfoTable));
    EXPECT_EQ(GetWeaponBlockOffset(), HOST_WEAPON_BLOCK_OFFSET);
    EXPECT_EQ(SimPlatform::ModuleRangeCount(), passes + 1);
}

// Images of 512 bytes with each pattern planted (displacement given) or not (nullopt-like -1).
struct OnePassCase {
    const char* name;
    std::ptrdiff_t at[4]; // where patterns 1 to 4 start; -1: absent
    std::int32_t displacement[4];
};

const OnePassCase OnePassCases[] = {
    {"all four", {10, 100, 200, 300}, {0, 0x40, 0x80, 0x100}},
    {"all four, in another order", {400, 60, 20, 150}, {0, -8, 0x318, -0x20}},
    {"the table absent", {10, 100, 200, -1}, {0, 0x40, 0x80, 0}},
    {"the resolver absent", {-1, 100, 200, 300}, {0, 0x40, 0x80, 0x100}},
    {"a rappel permission displacement of 0", {10, 100, 200, 300}, {0, 0, 0x80, 0x100}},
    {"the block's match starting inside the rappel permission's",
     {10, 100, 107, 300},
     {0, 0x009B8B48, 0x0FE8C100, 0x100}},
    {"nothing", {-1, -1, -1, -1}, {0, 0, 0, 0}},
};

// What the four results are when each pattern is searched on its own, by the caching rules.
ProbeCacheRecord SeparateSearches() {
    ProbeCacheRecord expected{};
    expected.resolver = PatternScanner::Find(ResolverPattern);
    expected.resolverSearched = true;
    std::int32_t displacement = 0;
    const auto readDisplacement = [&displacement](const std::uint8_t* match, Accessor accessor) {
        std::memcpy(&displacement, match + FactsOf(accessor).displacementAt, sizeof displacement);
    };
    if (const std::uint8_t* match = PatternScanner::Find(RappelPermissionPattern.pattern)) {
        readDisplacement(match, Accessor::RappelPermission);
        expected.rappelFlagOffset = displacement;
    }
    if (const std::uint8_t* match = PatternScanner::Find(WeaponBlockPattern.pattern)) {
        readDisplacement(match, Accessor::WeaponBlock);
        expected.weaponBlockOffset = displacement;
    }
    if (const std::uint8_t* match = PatternScanner::Find(WeaponInfoTablePattern.pattern)) {
        readDisplacement(match, Accessor::WeaponInfoTable);
        expected.weaponInfoTableAddress =
            match + FactsOf(Accessor::WeaponInfoTable).instructionEnd + displacement;
    }
    return expected;
}

TEST_F(ProbeCacheTest, OnePassCachesWhatSeparateSearchesWould) {
    const BytePattern* const resolver = &ResolverPattern;
    const PatternFacts facts[] = {{resolver, 0, 0},
                                  FactsOf(Accessor::RappelPermission),
                                  FactsOf(Accessor::WeaponBlock),
                                  FactsOf(Accessor::WeaponInfoTable)};
    for (const OnePassCase& c : OnePassCases) {
        SimPlatform::Reset();
        std::vector<std::uint8_t> image(512, 0x90);
        for (std::size_t i = 0; i < 4; ++i) {
            if (c.at[i] >= 0) {
                const auto at = static_cast<std::size_t>(c.at[i]);
                std::memcpy(&image[at], facts[i].pattern->bytes, std::strlen(facts[i].pattern->mask));
                if (i > 0) {
                    std::memcpy(&image[at + facts[i].displacementAt], &c.displacement[i],
                                sizeof c.displacement[i]);
                }
            }
        }
        SimPlatform::SetHostImage(image.data(), static_cast<std::uint32_t>(image.size()));
        SimPlatform::AddRegion(image.data(), image.size(), true, false);
        const ProbeCacheRecord expected = SeparateSearches();
        EXPECT_EQ(expected.weaponBlockOffset == 0x0FE8C100, c.at[2] == 107)
            << c.name << ": both matches hold";

        ResetProbeState();
        const std::size_t passes = SimPlatform::ModuleRangeCount();
        GetResolver();
        EXPECT_EQ(SimPlatform::ModuleRangeCount(), passes + 1) << c.name;
        EXPECT_EQ(ProbeCache.resolver, expected.resolver) << c.name;
        EXPECT_TRUE(ProbeCache.resolverSearched) << c.name;
        EXPECT_EQ(ProbeCache.rappelFlagOffset, expected.rappelFlagOffset) << c.name;
        EXPECT_EQ(ProbeCache.weaponBlockOffset, expected.weaponBlockOffset) << c.name;
        EXPECT_EQ(ProbeCache.weaponInfoTableAddress, expected.weaponInfoTableAddress) << c.name;

        // What is still open is searched again at its accessor's next call, and only then.
        const bool anyOpen = expected.rappelFlagOffset == 0 || expected.weaponBlockOffset == 0 ||
                             expected.weaponInfoTableAddress == nullptr;
        GetResolver();
        GetRappelFlagOffset();
        EXPECT_EQ(SimPlatform::ModuleRangeCount(), passes + 1 + (expected.rappelFlagOffset == 0 ? 1 : 0))
            << c.name;
        EXPECT_EQ(GetWeaponBlockOffset(), expected.weaponBlockOffset) << c.name;
        EXPECT_EQ(GetWeaponInfoTableAddress(), expected.weaponInfoTableAddress) << c.name;
        EXPECT_EQ(SimPlatform::ModuleRangeCount() > passes + 1, anyOpen) << c.name;
    }
}

} // namespace
