// The three readers and the resolver call over host objects in real pages that the memory map
// still calls readable and writable, but that another host thread has just made no-access or
// read-only: every access must fail like a null pointer at that step, and nothing may crash.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host_objects_layout.h"
#include "platform/platform.h"
#include "probe_test_support.h"
#include "probes/stepwise_readers.h"
#include "probes/weapon_info_registry.h"
#include "sim_pages.h"

namespace {

namespace Layout = HostObjectsLayout;

// Page 0: the helicopter's entity object. Page 1: its record with the rappel permission word. Page 2:
// its weapon block. Pages 3 to 5: slot i's object, first link and weapon info, one page each.
// Page 6: the weapon-info array and record 0; page 7: record 1. Page 8: the entity pool that the
// stand-in image's resolver routine reads.
class RevokedPagesTest : public ProbeTest {
  protected:
    static constexpr std::size_t PageCount = 9;
    static constexpr std::size_t EntityPage = 0;
    static constexpr std::size_t RecordPage = 1;
    static constexpr std::size_t BlockPage = 2;
    static constexpr std::size_t FirstSlotPage = 3;
    static constexpr std::size_t TablePage = 6;
    static constexpr std::size_t SecondRecordPage = 7;
    static constexpr std::size_t PoolPage = 8;
    static constexpr std::size_t Word = Layout::RappelPermissionWord;
    static constexpr std::uint32_t WordBefore = 0x00000001;
    std::uint8_t* pages = SimAllocatePages(PageCount);

    std::uint8_t* Page(std::size_t index) const { return pages + index * SimPageSize; }
    static void Put64(std::uint8_t* at, const void* pointer) { std::memcpy(at, &pointer, sizeof pointer); }
    static void Put32(std::uint8_t* at, std::uint32_t value) { std::memcpy(at, &value, sizeof value); }
    std::uint32_t WordNow() const {
        std::uint32_t value = 0;
        std::memcpy(&value, Page(RecordPage) + Word, sizeof value);
        return value;
    }

    void SetUp() override {
        ProbeTest::SetUp();
        ASSERT_NE(pages, nullptr);
        Platform::InstallFaultGuard();
        SimPlatform::AddRegion(pages, PageCount * SimPageSize, true, true);

        auto* hostPool = reinterpret_cast<HostEntityPool*>(Page(PoolPage));
        auto** objects = reinterpret_cast<void**>(Page(PoolPage) + 64);
        objects[0] = Page(EntityPage);
        *hostPool = {1, 0, objects};
        HostImageEntityPool = hostPool;

        Put64(Page(EntityPage) + Layout::ObjectRecordPointer, Page(RecordPage));
        Put32(Page(RecordPage) + Word, WordBefore);
        Put64(Page(EntityPage) + HOST_WEAPON_BLOCK_OFFSET, Page(BlockPage));
        for (std::size_t i = 0; i < 3; ++i) {
            std::uint8_t* slot = Page(FirstSlotPage + i);
            Put64(Page(BlockPage) + Layout::BlockSlots + 8 * i, slot);
            Put64(slot + Layout::SlotFirstLink, slot + 0x100); // the first link holds the weapon itself
            Put64(slot + 0x100 + Layout::HolderWeaponInfo, slot + 0x200); // its weapon info
            Put32(slot + 0x200 + Layout::InfoHash, 0xA0 + static_cast<std::uint32_t>(i));
        }
        Put32(Page(BlockPage) + Layout::BlockSlotCount, 3);

        auto** records = reinterpret_cast<void**>(Page(TablePage) + 0xC00);
        records[0] = Page(TablePage);
        records[1] = Page(SecondRecordPage);
        for (std::size_t i = 0; i < 2; ++i) {
            auto* record = static_cast<std::uint8_t*>(records[i]);
            Put32(record + Layout::InfoHash, 0xA0 + static_cast<std::uint32_t>(i));
            Put32(record + Layout::InfoFirstCode, 3); // a cannon
            Put32(record + Layout::InfoIndexedWord, 1);
        }
        HostImageWeaponInfoTable = {records, 2};
    }

    void TearDown() override {
        SimProtectPages(pages, PageCount, SimPageAccess::ReadWrite);
        SimFreePages(pages, PageCount);
        Platform::RemoveFaultGuard();
        ProbeTest::TearDown();
    }

    void Revoke(std::size_t page, SimPageAccess access = SimPageAccess::None) {
        ASSERT_TRUE(SimProtectPages(Page(page), 1, access));
    }
    void Restore() { SimProtectPages(pages, PageCount, SimPageAccess::ReadWrite); }
};

TEST_F(RevokedPagesTest, AllReadableTheReadersFindEverything) {
    EXPECT_EQ(Stepwise::ForceRappelPermission(0), RappelPermissionStep::Written);
    EXPECT_EQ(WordNow(), WordBefore | 0x80);
    EXPECT_EQ(Stepwise::FillWeaponInfoRegistry(), WeaponInfoRegistryStep::Filled);
    EXPECT_EQ(WeaponInfoRegistry.count, 2u);
    EXPECT_EQ(WeaponHashes(BuildVehicleWeaponList(0)), (std::vector<std::uint32_t>{0xA0, 0xA1, 0xA2}));
}

// No access fails the word's read; read-only passes it and fails the write.
TEST_F(RevokedPagesTest, ARecordPageMadeNoAccessOrReadOnlyGetsNoWrite) {
    const struct {
        SimPageAccess access;
        RappelPermissionStep step;
    } cases[] = {
        {SimPageAccess::None, RappelPermissionStep::WordUnreadable},
        {SimPageAccess::Read, RappelPermissionStep::WordNotWritable},
    };
    for (const auto& c : cases) {
        Revoke(RecordPage, c.access);
        const RappelPermissionStep step = Stepwise::ForceRappelPermission(0);
        Restore();
        const char* name = c.access == SimPageAccess::None ? "no access" : "read-only";
        EXPECT_EQ(step, c.step) << name;
        EXPECT_EQ(WordNow(), WordBefore) << name;
    }
}

TEST_F(RevokedPagesTest, AnUnreadableSlotIsLeftOutAndAnUnreadableBlockListsNothing) {
    const struct {
        std::size_t page;
        VehicleWeaponListStep step;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {FirstSlotPage + 1, VehicleWeaponListStep::Listed, {0xA0, 0xA2}},
        {FirstSlotPage, VehicleWeaponListStep::Listed, {0xA1, 0xA2}},
        {BlockPage, VehicleWeaponListStep::BlockUnreadable, {}},
        {EntityPage, VehicleWeaponListStep::EntityUnreadable, {}},
    };
    for (const auto& c : cases) {
        Revoke(c.page);
        VehicleWeaponList list;
        EXPECT_EQ(Stepwise::BuildVehicleWeaponList(0, list), c.step) << "page " << c.page;
        EXPECT_EQ(WeaponHashes(list), c.expected) << "page " << c.page;
        Restore();
    }
}

TEST_F(RevokedPagesTest, AnUnreadableRecordIsLeftOutOfTheRegistry) {
    Revoke(SecondRecordPage);
    EXPECT_EQ(Stepwise::FillWeaponInfoRegistry(), WeaponInfoRegistryStep::Filled);
    EXPECT_EQ(WeaponInfoRegistry.count, 1u);
    EXPECT_TRUE(IsCannonWeapon(0xA0));
    Revoke(TablePage);
    ResetProbeState();
    EXPECT_EQ(Stepwise::FillWeaponInfoRegistry(), WeaponInfoRegistryStep::NothingIndexed);
    EXPECT_TRUE(IsWeaponInfoRegistryEmpty());
}

// The host routine itself faults: the pool it reads was made no-access. The call resolves to
// no object, so nothing is written and no weapon is listed.
TEST_F(RevokedPagesTest, AResolverThatFaultsResolvesToNoObject) {
    ASSERT_NE(GetResolver(), nullptr);
    Revoke(PoolPage);
    EXPECT_EQ(Platform::CallEntityAddressResolver(GetResolver(), 0), nullptr);
    EXPECT_EQ(Stepwise::ForceRappelPermission(0), RappelPermissionStep::NoEntityObject);
    VehicleWeaponList list;
    EXPECT_EQ(Stepwise::BuildVehicleWeaponList(0, list), VehicleWeaponListStep::NoEntityObject);
    EXPECT_TRUE(list.empty());
    Restore();
    EXPECT_EQ(WordNow(), WordBefore);
    EXPECT_EQ(Platform::CallEntityAddressResolver(GetResolver(), 0), Page(EntityPage));
}

} // namespace
