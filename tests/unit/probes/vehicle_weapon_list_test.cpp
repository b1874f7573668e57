#include "probes/vehicle_weapon_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "firing_patterns.h"
#include "host_objects_layout.h"
#include "probe_test_support.h"
#include "probes/stepwise_readers.h"
#include "registry_contents.h"

namespace {

namespace Layout = HostObjectsLayout;

// The entity object's weapon block pointer (at the stand-in image's displacement) leads to the
// block at 0x1000. Slot i has its slot object, first link, second link and weapon info at fixed
// places of its own.
class VehicleWeaponListTest : public EntityReaderTest {
  public:
    static constexpr std::size_t Block = 0x1000;

    static std::size_t SlotObject(std::size_t i) { return 0x2000 + 0x40 * i; }
    static std::size_t FirstLink(std::size_t i) { return 0x4000 + 0x80 * i; }
    static std::size_t SecondLink(std::size_t i) { return 0x6000 + 0x80 * i; }
    static std::size_t WeaponInfo(std::size_t i) { return 0x8000 + 0x20 * i; }
    static std::size_t SecondWeaponInfo(std::size_t i) { return 0xA000 + 0x20 * i; }

    void SetUp() override {
        EntityReaderTest::SetUp();
        arena.PutPointer(Entity + HOST_WEAPON_BLOCK_OFFSET, Block);
    }

    // Slot i holds a weapon through its first link (the second link's field left 0).
    void SetSlot(std::size_t i, std::uint32_t hash) {
        arena.PutPointer(Block + Layout::BlockSlots + 8 * i, SlotObject(i));
        arena.PutPointer(SlotObject(i) + Layout::SlotFirstLink, FirstLink(i));
        arena.PutPointer(FirstLink(i) + Layout::HolderWeaponInfo, WeaponInfo(i));
        arena.Put32(WeaponInfo(i) + Layout::InfoHash, hash);
    }
    void SetCount(std::int32_t count) {
        arena.Put32(Block + Layout::BlockSlotCount, static_cast<std::uint32_t>(count));
    }
    // The hashes listed for handle 0, whose walk must reach the slots, whatever it finds there.
    std::vector<std::uint32_t> Hashes() {
        VehicleWeaponList list;
        EXPECT_EQ(Stepwise::BuildVehicleWeaponList(0, list), VehicleWeaponListStep::Listed);
        return WeaponHashes(list);
    }
};

TEST_F(VehicleWeaponListTest, ListsTheSlotsInOrderAndSkipsANullSlot) {
    SetSlot(0, 0xA);
    SetSlot(2, 0xC);
    SetCount(3);
    EXPECT_EQ(Hashes(), (std::vector<std::uint32_t>{0xA, 0xC}));
}

TEST_F(VehicleWeaponListTest, ClassesEachWeaponByTheRegistry) {
    SetSlot(0, 0xA); // cannon
    SetSlot(1, 0xB); // entered, not a cannon
    SetSlot(2, 0xC); // not entered
    SetSlot(3, 0xA); // the same weapon again
    SetCount(4);
    SetRegistryContents({{0xA, true}, {0xB, false}});
    const VehicleWeaponList list = BuildVehicleWeaponList(0);
    ASSERT_EQ(list.size(), 4u);
    const VehicleWeaponEntry expected[] = {{0xA, true, ExpectedCannonFiringPattern},
                                           {0xB, false, ExpectedRocketFiringPattern},
                                           {0xC, false, ExpectedRocketFiringPattern},
                                           {0xA, true, ExpectedCannonFiringPattern}};
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].weaponHash, expected[i].weaponHash) << "slot " << i;
        EXPECT_EQ(list[i].isCannon, expected[i].isCannon) << "slot " << i;
        EXPECT_EQ(list[i].firingPatternHash, expected[i].firingPatternHash) << "slot " << i;
    }
}

// The second link is the holder only inside its plausible range; the first link otherwise.
// A plausible one that cannot be read loses the slot, since its weapon info cannot be reached.
TEST_F(VehicleWeaponListTest, TakesTheSecondLinkOnlyWhenPlausible) {
    struct Case {
        const char* name;
        std::uint64_t secondLink; // 1 stands for the real second link of the slot
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"second link 0", 0, {0xA}},
        {"second link readable", 1, {0xB}},
        {"second link just above the range", 0x1000000000001, {0xA}},
        {"second link at the top of the range, unreadable", 0x1000000000000, {}},
        {"all ones", UINT64_MAX, {0xA}},
    };
    for (const Case& c : cases) {
        Restart();
        SetSlot(0, 0xA);
        SetCount(1);
        arena.PutPointer(SecondLink(0) + Layout::HolderWeaponInfo, SecondWeaponInfo(0));
        arena.Put32(SecondWeaponInfo(0) + Layout::InfoHash, 0xB);
        arena.Put64(FirstLink(0) + Layout::LinkSecondLink,
                    c.secondLink == 1 ? arena.AddressOf(SecondLink(0)) : c.secondLink);
        EXPECT_EQ(Hashes(), c.expected) << c.name;
    }
}

TEST_F(VehicleWeaponListTest, SkipsASlotWithoutAWeaponAndReadsTheSlotsAfterIt) {
    struct Case {
        const char* name;
        void (*spoil)(HostArena& host);
    };
    const Case cases[] = {
        {"null first link", [](HostArena& host) { host.Put64(SlotObject(0) + Layout::SlotFirstLink, 0); }},
        {"weapon info 0", [](HostArena& host) { host.Put64(FirstLink(0) + Layout::HolderWeaponInfo, 0); }},
        {"weapon info above the range",
         [](HostArena& host) { host.Put64(FirstLink(0) + Layout::HolderWeaponInfo, 0x1000000000000); }},
        {"weapon info in range but unreadable",
         [](HostArena& host) { host.Put64(FirstLink(0) + Layout::HolderWeaponInfo, 0xFFFFFFFFFFFF); }},
        {"hash 0", [](HostArena& host) { host.Put32(WeaponInfo(0) + Layout::InfoHash, 0); }},
        {"slot object unreadable", [](HostArena& host) { host.Declare(SlotObject(0), 0x40, false, false); }},
        {"first link unreadable", [](HostArena& host) { host.Declare(FirstLink(0), 0x80, false, false); }},
        {"slot pointer into unreadable memory",
         [](HostArena& host) { host.Put64(Block + Layout::BlockSlots, 0x10); }},
    };
    for (const Case& c : cases) {
        Restart();
        SetSlot(0, 0xA);
        SetSlot(1, 0xB);
        SetCount(2);
        c.spoil(arena);
        EXPECT_EQ(Hashes(), (std::vector<std::uint32_t>{0xB})) << c.name;
    }
}

// Counts at and past the 21 slots that fit before the count field; past them, pointers to
// good slots that a larger count would take.
TEST_F(VehicleWeaponListTest, UsesTheCountUpToTheSlotsThatFitInTheBlock) {
    for (std::size_t i = 0; i < 30; ++i) {
        if (i != 21) { // its place holds the count
            SetSlot(i, 0x100 + static_cast<std::uint32_t>(i));
        }
    }
    const std::pair<std::int32_t, std::size_t> cases[] = {
        {-1, 0}, {INT32_MIN, 0}, {0, 0}, {1, 1}, {20, 20}, {21, 21}, {22, 21}, {1000, 21}, {INT32_MAX, 21},
    };
    for (const auto& [count, entries] : cases) {
        SetCount(count);
        VehicleWeaponList list;
        EXPECT_EQ(Stepwise::BuildVehicleWeaponList(0, list), VehicleWeaponListStep::Listed)
            << "count " << count;
        EXPECT_EQ(list.size(), entries) << "count " << count;
        EXPECT_EQ(BuildVehicleWeaponList(0).size(), entries) << "count " << count;
    }
}

// Each case spoils one step of the way to the block, and the reader must stop at that step.
TEST_F(VehicleWeaponListTest, IsEmptyWhenTheWayToTheBlockFails) {
    using Step = VehicleWeaponListStep;
    const std::vector<SpoiledWalk<Step>> cases = WithEntityLookupFailures<Step>({
        {"block offset not found", [](HostArena&) { UseHostImageUpTo(HostImageWeaponBlockPattern); }, 0,
         Step::BlockOffsetMissing},
        {"null block", [](HostArena& host) { host.Put64(Entity + HOST_WEAPON_BLOCK_OFFSET, 0); }, 0,
         Step::NoBlock},
        {"entity object unreadable", [](HostArena& host) { host.Declare(Entity, 0x400, false, false); }, 0,
         Step::EntityUnreadable},
        {"block unreadable", [](HostArena& host) { host.Declare(Block, 0x200, false, false); }, 0,
         Step::BlockUnreadable},
    });
    for (const SpoiledWalk<Step>& c : cases) {
        Restart();
        SetSlot(0, 0xA);
        SetCount(1);
        c.spoil(arena);
        VehicleWeaponList list;
        EXPECT_EQ(Stepwise::BuildVehicleWeaponList(c.handle, list), c.step) << c.name;
        EXPECT_TRUE(list.empty()) << c.name;
        EXPECT_TRUE(BuildVehicleWeaponList(c.handle).empty()) << c.name << ", through the silent routine";
    }
}

TEST_F(VehicleWeaponListTest, ReadsTheBlockAtANegativeOffset) {
    ProbeCache.weaponBlockOffset = -8;
    arena.PutPointer(Entity - 8, Block);
    SetSlot(0, 0xA);
    SetCount(1);
    EXPECT_EQ(Hashes(), (std::vector<std::uint32_t>{0xA}));
}

} // namespace
