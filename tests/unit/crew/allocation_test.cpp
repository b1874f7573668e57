// The frame tick and the memory it asks for: nothing once the first armed deployment has filled
// the weapon-info registry, and a refused allocation costs that step alone, never the game.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "crew/crew_state.h"
#include "crew_scenario.h"
#include "firing_patterns.h"
#include "plugin_allocations.h"
#include "probes/weapon_info_registry.h"
#include "registry_contents.h"

namespace {

class TickAllocations : public CrewScenario {
  protected:
    void SetUp() override {
        PluginAllocations::Reset();
        CrewScenario::SetUp();
    }
    void TearDown() override {
        PluginAllocations::Reset();
        CrewScenario::TearDown();
    }

    // Runs one tick, and more until `forMs` of world time have passed; answers the plugin's
    // allocations in them. Only the ticks are watched: the test's own scene building is not
    // the plugin's. refuse: every allocation of the plugin fails meanwhile.
    std::size_t WatchedTicks(std::uint64_t forMs, bool refuse = false) {
        const std::uint64_t until = WorldTimeMs() + forMs;
        PluginAllocations::SetRefusing(refuse);
        PluginAllocations::StartCounting();
        do {
            EXPECT_NO_THROW(RunTick()) << "an exception out of the tick would end the game";
        } while (WorldTimeMs() < until);
        const std::size_t allocations = PluginAllocations::StopCounting();
        PluginAllocations::SetRefusing(false);
        return allocations;
    }

    // A helicopter with these weapons, hovering with the player at the controls, and the rappel
    // control released.
    std::int32_t ArmedHoverReleased(std::initializer_list<const char*> weapons) {
        const std::int32_t heli = HoverArmed(weapons);
        ReleaseNow(KeyBindings.rappelControl);
        return heli;
    }
};

TEST_F(TickAllocations, OnlyTheFirstArmedSetUpAsksForMemoryOnceForTheRegistry) {
    struct Stage {
        const char* what;
        std::function<void()> scene; // set up before the watched ticks
        std::uint64_t forMs;
        std::size_t allocations;
    };
    const Stage stages[] = {
        {"idle ticks on foot", [] {}, 200, 0},
        {"idle ticks in a hovering helicopter", [this] { HoverWithPlayer(); }, 200, 0},
        {"the first deployment, on an armed helicopter: the registry's storage",
         [this] {
             ArmedHoverReleased({"heli_cannon", "heli_rockets"});
         },
         0, 1},
        {"attack held for a second",
         [this] { WorldHoldControl(AttackControl, WorldTimeMs(), WorldTimeMs() + 1000); }, 1100, 0},
        {"weapon change", [this] { ReleaseNow(KeyBindings.weaponChangeControl); }, 0, 0},
        {"the command prompt", [] { MessageState.lastPromptTick = 0; }, 0, 0},
        {"land", [this] { ReleaseNow(KeyBindings.landControl); }, World.landingDurationMs + 100, 0},
        {"a second deployment, on another armed helicopter, with the kept pilot and three passengers",
         [this] {
             const std::int32_t heli =
                 ArmedHoverReleased({"heli_rockets", "heli_homing_rockets", "heli_autocannon"});
             for (const std::int32_t seat : {1, 2, 3}) {
                 AddPassenger(heli, seat);
             }
         },
         0, 0},
        {"delete", [this] { ReleaseNow(KeyBindings.deleteControl); }, 0, 0},
        {"a third deployment, with a new pilot", [this] { ArmedHoverReleased({"heli_cannon"}); }, 0, 0},
    };
    for (const Stage& stage : stages) {
        stage.scene();
        EXPECT_EQ(WatchedTicks(stage.forMs), stage.allocations) << stage.what;
    }
    EXPECT_EQ(ActiveHeli.weaponList.size(), 1u) << "the third helicopter's weapon";
    EXPECT_EQ(RegistryContents().size(), 4u) << "the table's four indexed weapons";
}

TEST_F(TickAllocations, ARefusedRegistryLeavesTheGameRunningAndIsTriedAgainAtTheNextArmedSetUp) {
    const Hash cannon = WorldHash("heli_cannon");
    const Hash rockets = WorldHash("heli_rockets");
    const std::int32_t first = ArmedHoverReleased({"heli_cannon", "heli_rockets"});
    EXPECT_EQ(WatchedTicks(0, true), 1u);
    EXPECT_EQ(PluginAllocations::RefusedCount(), 1u);

    // The deployment went through; without the registry every weapon counts as a rocket.
    EXPECT_EQ(ActiveHeli.helicopter, first);
    EXPECT_EQ(WorldPlayer().rappelCount, 1);
    EXPECT_TRUE(IsWeaponInfoRegistryEmpty());
    ASSERT_EQ(ActiveHeli.weaponList.size(), 2u);
    EXPECT_EQ(ActiveHeli.weaponList[0].weaponHash, cannon);
    for (const VehicleWeaponEntry& entry : ActiveHeli.weaponList) {
        EXPECT_FALSE(entry.isCannon);
        EXPECT_EQ(entry.firingPatternHash, ExpectedRocketFiringPattern);
    }
    EXPECT_EQ(ActiveHeli.currentVehicleWeapon, cannon);
    ReleaseNow(KeyBindings.weaponChangeControl);
    WatchedTicks(0, true);
    EXPECT_EQ(ActiveHeli.currentVehicleWeapon, rockets) << "the pilot commands go on";
    ReleaseNow(KeyBindings.landControl);
    WatchedTicks(World.landingDurationMs + 100, true);
    EXPECT_EQ(ActiveHeli.helicopter, 0);

    const std::int32_t second = ArmedHoverReleased({"heli_cannon"});
    EXPECT_EQ(WatchedTicks(0), 1u) << "the registry is filled at the next armed set-up";
    EXPECT_EQ(ActiveHeli.helicopter, second);
    EXPECT_EQ(RegistryContents().size(), 4u);
    ASSERT_EQ(ActiveHeli.weaponList.size(), 1u);
    EXPECT_TRUE(ActiveHeli.weaponList[0].isCannon);
    EXPECT_EQ(WorldFindPed(ActiveHeli.pilot)->firingPattern, ExpectedCannonFiringPattern);
}

} // namespace
