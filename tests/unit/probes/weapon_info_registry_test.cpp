#include "probes/weapon_info_registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "host_objects_layout.h"
#include "plugin_allocations.h"
#include "probe_test_support.h"
#include "probes/stepwise_readers.h"
#include "registry_contents.h"

namespace {

namespace Layout = HostObjectsLayout;

// The host's table descriptor is the stand-in image's own; its array lives at 0x8000 in the
// arena and record i at 0x100 + 0x300 * i.
class WeaponInfoRegistryTest : public ProbeTest {
  public:
    // Records grow upwards towards this array: with a stride of 0x300 from 0x100, record 41 ends
    // at 0x7F00 and record 42 would run into the array.
    static constexpr std::size_t Array = 0x8000;
    // Index of the next element and of its record alike, so a null element uses up a record place
    // too.
    std::uint16_t recordCount = 0;

    static std::size_t RecordAt(std::size_t index) { return 0x100 + 0x300 * index; }

    // Writes the record before publishing the new count, and marks it indexed unless told
    // otherwise. The first call puts the record at 0x100 and its pointer at 0x8000, the second at
    // 0x400 and 0x8008.
    void AddRecord(std::uint32_t hash, std::int32_t firstCode, std::int32_t secondCode,
                   std::uint32_t indexed = 1) {
        const std::size_t record = RecordAt(recordCount);
        arena.Put32(record + Layout::InfoHash, hash);
        arena.Put32(record + Layout::InfoFirstCode, static_cast<std::uint32_t>(firstCode));
        arena.Put32(record + Layout::InfoSecondCode, static_cast<std::uint32_t>(secondCode));
        arena.Put32(record + Layout::InfoIndexedWord, indexed);
        arena.PutPointer(Array + 8 * recordCount, record);
        ++recordCount;
        UseTable(recordCount);
    }
    void AddNullElement() {
        arena.Put64(Array + 8 * recordCount, 0);
        ++recordCount;
        UseTable(recordCount);
    }
    // Sets the descriptor alone, so a test can publish a count that differs from the elements
    // written.
    void UseTable(std::uint16_t count) {
        HostImageWeaponInfoTable.records =
            reinterpret_cast<void**>(const_cast<std::uint8_t*>(arena.At(Array)));
        HostImageWeaponInfoTable.count = count;
    }
};

struct ClassCase {
    std::int32_t firstCode;
    std::int32_t secondCode;
    std::uint32_t indexed;
    bool entered;
    bool isCannon;
};

// First code 3, or second code 2 or 3, makes a cannon, and this wins over the rocket codes: {5, 2}
// is a cannon. Otherwise first code 5 or second code 4 makes a rocket, and other pairs are not
// entered. The indexed word counts when it is nonzero, so 0x80000000 will do. Ten of these rows
// are entered, a number the storage test relies on.
const ClassCase ClassCases[] = {
    {3, 0, 1, true, true},     {0, 2, 1, true, true},   {0, 3, 1, true, true},
    {3, 4, 1, true, true},     {5, 2, 1, true, true},   {5, 3, 1, true, true},
    {5, 0, 1, true, false},    {5, 4, 1, true, false},  {0, 4, 1, true, false},
    {1, 1, 1, false, false},   {4, 5, 1, false, false}, {2, 0, 1, false, false},
    {3, 2, 0, false, false},   {5, 4, 0, false, false}, {3, 0, 0x80000000, true, true},
    {-3, -4, 1, false, false},
};

TEST_F(WeaponInfoRegistryTest, EntersCannonsAndRocketsOfIndexedRecordsOnly) {
    for (std::size_t i = 0; i < std::size(ClassCases); ++i) {
        const ClassCase& c = ClassCases[i];
        // A hash of its own for each row, 0x1000 plus the index, keeps one row from overwriting
        // another's entry.
        AddRecord(0x1000 + static_cast<std::uint32_t>(i), c.firstCode, c.secondCode, c.indexed);
    }
    FillWeaponInfoRegistry();
    for (std::size_t i = 0; i < std::size(ClassCases); ++i) {
        const ClassCase& c = ClassCases[i];
        const auto hash = 0x1000 + static_cast<std::uint32_t>(i);
        EXPECT_EQ(RegistryContents().count(hash), c.entered ? 1u : 0u)
            << "codes " << c.firstCode << ", " << c.secondCode << ", indexed " << c.indexed;
        EXPECT_EQ(IsCannonWeapon(hash), c.isCannon)
            << "codes " << c.firstCode << ", " << c.secondCode << ", indexed " << c.indexed;
    }
    // A hash that was never entered answers the same as a rocket.
    EXPECT_FALSE(IsCannonWeapon(0xDEAD));
}

// Only indexed records of a class count as "later": an unindexed one changes nothing.
TEST_F(WeaponInfoRegistryTest, TheLaterRecordOfAHashDecides) {
    AddRecord(0xA, 3, 0);
    AddRecord(0xA, 5, 0);
    AddRecord(0xB, 5, 0);
    AddRecord(0xB, 3, 0);
    AddRecord(0xC, 3, 0);
    // Neither this unindexed rocket nor the classless record after it may replace the cannon entry
    // of 0xC.
    AddRecord(0xC, 5, 0, 0);
    AddRecord(0xC, 1, 1);
    FillWeaponInfoRegistry();
    EXPECT_EQ(RegistryContents(), (std::map<std::uint32_t, bool>{{0xA, false}, {0xB, true}, {0xC, true}}));
}

TEST_F(WeaponInfoRegistryTest, SkipsNullAndUnreadableElementsAndGoesOnToTheEndOfTheCount) {
    AddRecord(0xA, 3, 0);
    AddNullElement();
    AddRecord(0xB, 3, 0);                         // its record made unreadable below
    arena.Put64(Array + 8 * recordCount++, 0x10); // a record pointer to never-declared memory
    // Adding this record also publishes the count of 5, which takes in the element written by hand
    // just above.
    AddRecord(0xC, 5, 0);
    // Index 2 is the record of 0xB, since the null element took index 1. The size is one whole
    // stride, so the neighbouring records stay readable.
    arena.Declare(RecordAt(2), 0x300, false, false);
    EXPECT_EQ(Stepwise::FillWeaponInfoRegistry(), WeaponInfoRegistryStep::Filled);
    EXPECT_EQ(RegistryContents(), (std::map<std::uint32_t, bool>{{0xA, true}, {0xC, false}}));
}

// The count is 16 bits wide: what lies beyond it in the descriptor is not part of it.
TEST_F(WeaponInfoRegistryTest, ReadsTheCountAsSixteenBits) {
    AddRecord(0xA, 3, 0);
    AddRecord(0xB, 3, 0);
    AddRecord(0xC, 3, 0);
    // In little-endian order the count's two bytes read 2, while the upper half of the word holds
    // a 1. Read as 64 bits, the count would be 0x100000002. Two of the three records must be
    // taken.
    const std::uint64_t countWord = 0x0000000100000002;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&HostImageWeaponInfoTable) + 8, &countWord, sizeof countWord);
    FillWeaponInfoRegistry();
    EXPECT_EQ(RegistryContents().size(), 2u);
}

// Each case stops the fill at one step, which the fill must name.
TEST_F(WeaponInfoRegistryTest, LeavesTheRegistryAsItWasWhenTheTableGivesNothing) {
    using Step = WeaponInfoRegistryStep;
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas capture nothing and reach the fixture through
        // the parameter.
        void (*spoil)(WeaponInfoRegistryTest& test);
        Step step;
    };
    const Case cases[] = {
        {"count 0", [](WeaponInfoRegistryTest& test) { test.UseTable(0); }, Step::NothingIndexed},
        {"null array", [](WeaponInfoRegistryTest&) { HostImageWeaponInfoTable.records = nullptr; },
         Step::NoArray},
        {"descriptor unreadable",
         [](WeaponInfoRegistryTest&) {
             SimPlatform::AddRegion(&HostImageWeaponInfoTable, sizeof HostImageWeaponInfoTable, false, false);
         },
         Step::DescriptorUnreadable},
        {"descriptor's count unreadable",
         [](WeaponInfoRegistryTest&) {
             // The array pointer in the first 8 bytes stays readable, so this fails at the second
             // half of the descriptor, yet under the same step.
             SimPlatform::AddRegion(reinterpret_cast<std::uint8_t*>(&HostImageWeaponInfoTable) + 8, 8, false,
                                    false);
         },
         Step::DescriptorUnreadable},
        {"table pattern not found",
         [](WeaponInfoRegistryTest&) { UseHostImageUpTo(HostImageWeaponInfoTablePattern); },
         Step::TableMissing},
        {"no record indexed",
         [](WeaponInfoRegistryTest& test) {
             // In the place of the record: a null element, then a record of neither class.
             test.recordCount = 0;
             test.AddNullElement();
             test.AddRecord(0xB, 1, 1);
         },
         Step::NothingIndexed},
    };
    for (const Case& c : cases) {
        Restart();
        // The counter belongs to this fixture, which gives Restart no way to reset it. Left alone,
        // the next case's record would land behind stale indices.
        recordCount = 0;
        // An entry that is not in the table tells a registry left untouched from one that was
        // cleared.
        SetRegistryContents({{0x77, true}});
        AddRecord(0xA, 3, 0);
        c.spoil(*this);
        EXPECT_EQ(Stepwise::FillWeaponInfoRegistry(), c.step) << c.name;
        EXPECT_EQ(RegistryContents(), (std::map<std::uint32_t, bool>{{0x77, true}})) << c.name;
        FillWeaponInfoRegistry();
        EXPECT_EQ(RegistryContents(), (std::map<std::uint32_t, bool>{{0x77, true}}))
            << c.name << ", through the silent routine";
        EXPECT_FALSE(IsWeaponInfoRegistryEmpty()) << c.name;
    }
}

// What a second fill would do, though the plugin fills only while the registry is empty.
TEST_F(WeaponInfoRegistryTest, AFillAddsToTheEntriesHeldAndOverwritesButRemovesNone) {
    // One entry is missing from the table and must survive; the other is there as a rocket and
    // must change from true to false.
    SetRegistryContents({{0x77, true}, {0xA, true}});
    AddRecord(0xA, 5, 0);
    AddRecord(0xB, 3, 0);
    FillWeaponInfoRegistry();
    EXPECT_EQ(RegistryContents(), (std::map<std::uint32_t, bool>{{0x77, true}, {0xA, false}, {0xB, true}}));
}

// The records are counted first, so the storage is asked for once; refused, it leaves the
// registry as it was, and nothing is thrown.
TEST_F(WeaponInfoRegistryTest, AsksForItsStorageOnceAndIsLeftAsItWasWhenRefused) {
    for (std::size_t i = 0; i < std::size(ClassCases); ++i) {
        AddRecord(0x1000 + static_cast<std::uint32_t>(i), ClassCases[i].firstCode, ClassCases[i].secondCode,
                  ClassCases[i].indexed);
    }
    for (const bool prefilled : {false, true}) {
        SCOPED_TRACE(prefilled ? "registry holding an entry" : "registry empty");
        // Starting with an entry as well as empty shows that a refusal also keeps what was already
        // held.
        const std::map<std::uint32_t, bool> before =
            prefilled ? std::map<std::uint32_t, bool>{{0x77, true}} : std::map<std::uint32_t, bool>{};
        SetRegistryContents(before);
        PluginAllocations::Reset();
        PluginAllocations::SetRefusing(true);
        PluginAllocations::StartCounting();
        EXPECT_NO_THROW(FillWeaponInfoRegistry());
        // The refused request is counted too, and the fill does not ask again after it.
        EXPECT_EQ(PluginAllocations::StopCounting(), 1u);
        EXPECT_EQ(Stepwise::FillWeaponInfoRegistry(), WeaponInfoRegistryStep::StorageRefused);
        // Ends the refusal, so that the fill below can succeed on the same table.
        PluginAllocations::Reset();
        EXPECT_EQ(RegistryContents(), before);

        PluginAllocations::StartCounting();
        EXPECT_EQ(Stepwise::FillWeaponInfoRegistry(), WeaponInfoRegistryStep::Filled);
        EXPECT_EQ(PluginAllocations::StopCounting(), 1u);
        // The hash 0x77 lies outside 0x1000 to 0x100F, so the new entries add to it: 10 from
        // empty, 11 with the entry held.
        EXPECT_EQ(RegistryContents().size(), before.size() + 10) << "the ten indexed records of the table";
    }
}

TEST_F(WeaponInfoRegistryTest, IsEmptyUntilFilled) {
    EXPECT_TRUE(IsWeaponInfoRegistryEmpty());
    // A rocket, so that being filled and holding a cannon are told apart: the registry is no
    // longer empty, yet the weapon is not a cannon.
    AddRecord(0xA, 5, 0);
    FillWeaponInfoRegistry();
    EXPECT_FALSE(IsWeaponInfoRegistryEmpty());
    EXPECT_FALSE(IsCannonWeapon(0xA));
}

} // namespace
