#include "probes/rappel_permission.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host_objects_layout.h"
#include "probe_test_support.h"
#include "probes/reader_steps.h"

namespace {

namespace Layout = HostObjectsLayout;

// The entity object's record pointer leads to the record at 0x1000, which holds the rappel
// permission word where the stand-in image's displacement puts it.
class RappelPermissionTest : public EntityReaderTest {
  protected:
    static constexpr std::size_t Record = 0x1000;
    static constexpr std::size_t Word = Record + Layout::RappelPermissionWord;

    void SetUp() override {
        EntityReaderTest::SetUp();
        arena.PutPointer(Entity + Layout::ObjectRecordPointer, Record);
    }
};

TEST_F(RappelPermissionTest, SetsBit7AndLeavesTheOtherBits) {
    const std::uint32_t cases[][2] = {
        {0x00000001, 0x00000081}, {0x00000000, 0x00000080}, {0x00000080, 0x00000080},
        {0xFFFFFF7F, 0xFFFFFFFF}, {0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        arena.Put32(Word, c[0]);
        EXPECT_EQ(Stepwise::ForceRappelPermission(0), RappelPermissionStep::Written)
            << std::hex << "from 0x" << c[0];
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

// Each case spoils one step of the way, and the reader must stop at that step; none of them
// may change a byte of host memory.
TEST_F(RappelPermissionTest, WritesNothingWhenAnyStepFails) {
    using Step = RappelPermissionStep;
    const std::vector<SpoiledWalk<Step>> cases = WithEntityLookupFailures<Step>({
        {"rappel permission offset not found",
         [](HostArena&) { UseHostImageUpTo(HostImageRappelPermissionPattern); }, 0,
         Step::PermissionOffsetMissing},
        {"null record pointer", [](HostArena& host) { host.Put64(Entity + Layout::ObjectRecordPointer, 0); },
         0, Step::NoRecord},
        {"entity object unreadable", [](HostArena& host) { host.Declare(Entity, 64, false, false); }, 0,
         Step::EntityUnreadable},
        {"record pointer into unreadable memory",
         [](HostArena& host) { host.Put64(Entity + Layout::ObjectRecordPointer, 0x10); }, 0,
         Step::WordUnreadable},
        {"word read-only", [](HostArena& host) { host.Declare(Word, 4, true, false); }, 0,
         Step::WordNotWritable},
        {"word half writable", [](HostArena& host) { host.Declare(Word + 2, 2, true, false); }, 0,
         Step::WordNotWritable},
    });
    for (const SpoiledWalk<Step>& c : cases) {
        Restart();
        arena.Put32(Word, 0x00000001);
        c.spoil(arena);
        const std::vector<std::uint8_t> before = arena.bytes;
        EXPECT_EQ(Stepwise::ForceRappelPermission(c.handle), c.step) << c.name;
        EXPECT_TRUE(arena.bytes == before) << c.name;
        ForceRappelPermission(c.handle);
        EXPECT_TRUE(arena.bytes == before) << c.name << ", through the silent routine";
    }
}

} // namespace
