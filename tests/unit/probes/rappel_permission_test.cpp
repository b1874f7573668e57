#include "probes/rappel_permission.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "host_objects_layout.h"
#include "probe_test_support.h"
#include "probes/stepwise_readers.h"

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

// A host thread flips bit 0 of the word, again and again, while the plugin sets its bit, again
// and again. A plugin that read the word and wrote it back with its bit would put bit 0 back as
// it read it, and the host's change would be lost: the host then finds bit 0 not as it left it.
TEST_F(RappelPermissionTest, AHostThreadsChangeOfAnotherBitIsNeverLost) {
    constexpr long Overlaps = 100000;
    constexpr long MostCalls = 2000000;
    arena.Put32(Word, 0);
    std::atomic_ref<std::uint32_t> word(*reinterpret_cast<std::uint32_t*>(&arena.bytes[Word]));
    std::atomic<bool> stop{false};
    std::atomic<long> flips{0};
    std::atomic<long> lost{0};
    std::thread host([&] {
        std::uint32_t left = 0; // bit 0 as the host last left it
        while (!stop.load()) {
            const std::uint32_t before = word.fetch_xor(1);
            lost += (before & 1) != left ? 1 : 0;
            left = (before & 1) ^ 1;
            ++flips;
        }
    });
    while (flips.load() == 0) {
        std::this_thread::yield();
    }
    // Until enough of the plugin's settings ran while the host thread flipped (two threads may
    // share one processor for a while), or, on a machine of one processor, for long enough.
    long calls = 0;
    long overlapped = 0;
    while (overlapped < Overlaps && calls < MostCalls) {
        const long flipsBefore = flips.load();
        ForceRappelPermission(0);
        ++calls;
        overlapped += flips.load() != flipsBefore ? 1 : 0;
    }
    stop = true;
    host.join();
    EXPECT_EQ(lost.load(), 0) << "host changes lost, of " << flips.load() << " made during " << calls
                              << " settings of the permission bit";
    EXPECT_EQ(word.load() & 0x80, 0x80u);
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
