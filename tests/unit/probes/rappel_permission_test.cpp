#include "probes/rappel_permission.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "probe_test_support.h"

namespace {

// Handle 0 names the entity object at 0x100, whose pointer at +32 leads to the record at
// 0x1000; with the stand-in image's displacement the permission word is at 0x1000 + 0x1C8 + 4.
class RappelPermissionTest : public ProbeTest {
  protected:
    static constexpr std::size_t Entity = 0x100;
    static constexpr std::size_t Record = 0x1000;
    static constexpr std::size_t Word = Record + HOST_RAPPEL_FLAG_OFFSET + 4;

    void SetUp() override {
        ProbeTest::SetUp();
        SetEntities({Entity, SIZE_MAX});
        arena.PutPointer(Entity + 32, Record);
    }
};

TEST_F(RappelPermissionTest, SetsBit7AndLeavesTheOtherBits) {
    const std::uint32_t cases[][2] = {
        {0x00000001, 0x00000081}, {0x00000000, 0x00000080}, {0x00000080, 0x00000080},
        {0xFFFFFF7F, 0xFFFFFFFF}, {0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        arena.Put32(Word, c[0]);
        ForceRappelPermission(0);
        EXPECT_EQ(arena.Get32(Word), c[1]) << std::hex << "from 0x" << c[0];
        ForceRappelPermission(0);
        EXPECT_EQ(arena.Get32(Word), c[1]) << std::hex << "again from 0x" << c[0];
    }
}

TEST_F(RappelPermissionTest, ANegativeDisplacementReachesBeforeTheRecord) {
    ProbeCache.rappelFlagOffset = -16;
    arena.Put32(Record - 12, 0x00000001);
    ForceRappelPermission(0);
    EXPECT_EQ(arena.Get32(Record - 12), 0x00000081u);
}

// Each case spoils one step of the way; none of them may change a byte of host memory.
TEST_F(RappelPermissionTest, WritesNothingWhenAnyStepFails) {
    struct Case {
        const char* name;
        void (*spoil)(HostArena& host);
        std::int32_t handle;
    };
    const Case cases[] = {
        {"resolver not found",
         [](HostArena&) {
             ProbeCache = {nullptr, true, 0, 0, nullptr};
         },
         0},
        {"flag offset not found",
         [](HostArena&) {
             // The image up to the flag pattern: the resolver is there, the flag pattern not.
             SimPlatform::SetHostImage(
                 HostImageBegin, static_cast<std::uint32_t>(HostImageRappelFlagPattern - HostImageBegin));
         },
         0},
        {"resolver's bytes not in executable memory",
         [](HostArena&) {
             SimPlatform::AddRegion(HostImageBegin, static_cast<std::size_t>(HostImageEnd - HostImageBegin),
                                    true, false);
         },
         0},
        {"handle resolves to no object", [](HostArena&) {}, 1},
        {"handle unknown to the host", [](HostArena&) {}, 7},
        {"null record pointer", [](HostArena& host) { host.Put64(Entity + 32, 0); }, 0},
        {"entity object unreadable", [](HostArena& host) { host.Declare(Entity, 64, false, false); }, 0},
        {"record pointer into unreadable memory", [](HostArena& host) { host.Put64(Entity + 32, 0x10); }, 0},
        {"word read-only", [](HostArena& host) { host.Declare(Word, 4, true, false); }, 0},
        {"word half writable", [](HostArena& host) { host.Declare(Word + 2, 2, true, false); }, 0},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        arena.Put32(Word, 0x00000001);
        c.spoil(arena);
        const std::vector<std::uint8_t> before = arena.bytes;
        ForceRappelPermission(c.handle);
        EXPECT_TRUE(arena.bytes == before) << c.name;
    }
}

} // namespace
