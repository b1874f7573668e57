#include "probes/probe_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "probe_test_support.h"
#include "probes/byte_pattern.h"

namespace {

using ProbeCacheTest = ProbeTest;

TEST_F(ProbeCacheTest, FindsAllFourResultsInTheStandInHostImage) {
    EXPECT_EQ(GetResolver(), HostImageResolver);
    EXPECT_EQ(GetRappelFlagOffset(), HOST_RAPPEL_FLAG_OFFSET);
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

enum class Accessor { RappelFlag, WeaponBlock, WeaponInfoTable };

const BytePattern& PatternOf(Accessor accessor) {
    switch (accessor) {
    case Accessor::RappelFlag:
        return RappelFlagPattern;
    case Accessor::WeaponBlock:
        return WeaponBlockPattern;
    case Accessor::WeaponInfoTable:
        return WeaponInfoTablePattern;
    }
    return RappelFlagPattern;
}

std::size_t DisplacementPosition(Accessor accessor) {
    return accessor == Accessor::RappelFlag ? 7 : 3;
}

// What the accessor returns, as an integer: the offsets sign-extended, the address as is.
std::int64_t Get(Accessor accessor) {
    switch (accessor) {
    case Accessor::RappelFlag:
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
        const BytePattern& pattern = PatternOf(accessor);
        std::memcpy(&bytes[MatchOffset], pattern.bytes, std::strlen(pattern.mask));
        std::memcpy(&bytes[MatchOffset + DisplacementPosition(accessor)], &displacement, sizeof displacement);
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
    {Accessor::RappelFlag, 0x1C8},
    {Accessor::RappelFlag, -16},
    {Accessor::RappelFlag, INT32_MIN},
    {Accessor::WeaponBlock, 0x318},
    {Accessor::WeaponBlock, -8},
    {Accessor::WeaponBlock, INT32_MAX},
    {Accessor::WeaponInfoTable, 0x1000},
    {Accessor::WeaponInfoTable, -0x20},
    {Accessor::WeaponInfoTable, INT32_MIN},
    {Accessor::WeaponInfoTable, -7},
};

// Offsets are the signed displacement itself; the table's address is relative to the end of
// the 7-byte instruction the match starts with.
TEST_F(ProbeCacheTest, ReadsSignedDisplacementsOutOfTheMatch) {
    for (const DisplacementCase& c : DisplacementCases) {
        SimPlatform::Reset();
        ProbeCache = {};
        SyntheticImage image;
        image.Plant(c.accessor, c.displacement);
        image.Use();
        const std::int64_t expected = c.accessor == Accessor::WeaponInfoTable
                                          ? image.MatchAddress() + 7 + c.displacement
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

    ProbeCache = {};
    EXPECT_EQ(GetResolver(), HostImageResolver);
    empty.Use();
    const std::size_t afterFound = SimPlatform::QueryCount();
    EXPECT_EQ(GetResolver(), HostImageResolver);
    EXPECT_EQ(SimPlatform::QueryCount(), afterFound);
}

// Not found, and a match whose displacement is 0, both leave the value unfound: every call
// searches again, until a search succeeds; after that no call searches.
TEST_F(ProbeCacheTest, SearchesTheOtherThreeAtEveryCallUntilFound) {
    for (const Accessor accessor : {Accessor::RappelFlag, Accessor::WeaponBlock, Accessor::WeaponInfoTable}) {
        SimPlatform::Reset();
        ProbeCache = {};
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

} // namespace
