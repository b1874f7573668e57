// The player's commands to the active helicopter: attack while held, weapon change, land and
// delete, and that a tick acts on the first of them only.
#include <gtest/gtest.h>

#include <optional>

#include "crew/crew_state.h"
#include "crew_scenario.h"
#include "firing_patterns.h"

namespace {

using PilotCommands = CrewScenario;

TEST_F(PilotCommands, WhileAttackIsHeldThePilotFiresAtTheAimedPointAbout500msApart) {
    struct Case {
        const char* name;
        bool aimAtTarget;
    } const cases[] = {{"aiming at a ped", true}, {"aiming at nothing", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        const std::int32_t heli = DeployArmed({"heli_cannon"});
        const std::int32_t pilot = ActiveHeli.pilot;
        const std::int32_t target = WorldCreatePed("target", "sim_ped_crew");
        WorldFindPed(target)->position = SimVector{150.0f, 260.0f, 31.0f};
        World.aimTarget = c.aimAtTarget ? target : 0;
        const std::uint64_t start = WorldTimeMs();
        WorldHoldControl(AttackControl, start, start + 1600);
        // Releases meanwhile are not acted on: the attack comes first in every tick.
        WorldReleaseControl(KeyBindings.weaponChangeControl, start + 600);
        WorldReleaseControl(KeyBindings.landControl, start + 600);
        WorldReleaseControl(KeyBindings.deleteControl, start + 600);
        const std::size_t mark = TraceMark();
        const std::size_t missionsBefore = WorldFindPed(pilot)->missions.size();
        RunTicksUntil(start + 2500);

        const SimVector aimPoint =
            c.aimAtTarget ? SimVector{150.0f, 260.0f, 31.0f} : SimVector{100.0f, 240.0f, 30.0f};
        const std::int32_t aimed = c.aimAtTarget ? target : 0;
        ASSERT_EQ(World.shootOrders.size(), 4u) << "ticks at 0, 510, 1020 and 1530 ms of the hold";
        for (std::size_t i = 0; i < World.shootOrders.size(); ++i) {
            const SimShootOrder& order = World.shootOrders[i];
            EXPECT_EQ(order.driver, pilot);
            EXPECT_EQ(order.entity, aimed);
            EXPECT_FLOAT_EQ(order.target.y, aimPoint.y);
            EXPECT_EQ(order.timeMs, start + 510 * i) << "one per tick, each tick holding 500 ms";
        }
        const std::vector<SimHeliMission>& missions = WorldFindPed(pilot)->missions;
        ASSERT_EQ(missions.size(), missionsBefore + 4);
        EXPECT_EQ(missions.back().timeMs, World.shootOrders.back().timeMs + 500);
        EXPECT_EQ(missions.back().missionType, 10);
        EXPECT_EQ(missions.back().targetPed, player);
        EXPECT_EQ(ActiveHeli.helicopter, heli) << "no land or delete during the attack";
        EXPECT_TRUE(World.sequences.empty());
        EXPECT_EQ(CountCalls("SET_CURRENT_PED_VEHICLE_WEAPON", mark), 0u);

        std::vector<std::string> firstAttack = TraceFrom(mark);
        firstAttack.resize(14);
        EXPECT_EQ(
            firstAttack,
            (std::vector<std::string>{
                Call("PLAYER_PED_ID"),
                Call("GET_VEHICLE_PED_IS_IN", player, 0),
                Call("DOES_ENTITY_EXIST", heli),
                Call("DOES_ENTITY_EXIST", pilot),
                Call("IS_CONTROL_PRESSED", 0, AttackControl),
                Call("PLAYER_ID"),
                Call("GET_ENTITY_PLAYER_IS_FREE_AIMING_AT", World.playerId, AnyAddress{}),
                c.aimAtTarget ? Call("GET_ENTITY_COORDS", target, 0)
                              : Call("GET_OFFSET_FROM_ENTITY_IN_WORLD_COORDS", player, 0.0f, 40.0f, 0.0f),
                Call("SET_VEHICLE_SHOOT_AT_TARGET", pilot, aimed, aimPoint.x, aimPoint.y, aimPoint.z),
                Wait(500),
                Call("GET_ENTITY_COORDS", player, 1),
                Call("TASK_HELI_MISSION", pilot, heli, 0, player, 100.0f, 200.0f, 30.0f, 10, 100.0f, 20.0f,
                     -1.0f, 20, 20, -1.0f, 0),
                Wait(0),
                Call("PLAYER_PED_ID"),
            }));
    }
}

// The next weapon is found by looking up the current one in the list and taking the entry after
// it, with the first following the last. Four steps over three weapons pass the end once: rockets,
// homing rockets, cannon, rockets.
TEST_F(PilotCommands, WeaponChangeCyclesThroughTheListAndBackToItsStart) {
    DeployArmed({"heli_cannon", "heli_rockets", "heli_homing_rockets"});
    const std::int32_t pilot = ActiveHeli.pilot;
    // The cycle starts from the weapon the host reports as selected at deployment, here the first
    // slot's. The steps below are only right from this starting point.
    ASSERT_EQ(ActiveHeli.currentVehicleWeapon, WorldHash("heli_cannon"));
    struct Step {
        const char* weapon;
        Hash firingPattern;
        const char* notification;
    } const steps[] = {
        {"heli_rockets", ExpectedRocketFiringPattern, "Rockets Selected"},
        {"heli_homing_rockets", ExpectedRocketFiringPattern, "Rockets Selected"},
        {"heli_cannon", ExpectedCannonFiringPattern, "Cannon Selected"},
        {"heli_rockets", ExpectedRocketFiringPattern, "Rockets Selected"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.weapon);
        const Hash weapon = WorldHash(step.weapon);
        const std::size_t mark = TraceMark();
        ReleaseNow(KeyBindings.weaponChangeControl);
        RunTick();
        // The weapon must be selected before its firing pattern is set, and the player is told
        // last. Both rocket weapons share one pattern and one notification, so only the hash in
        // the first call tells them apart.
        EXPECT_EQ(TraceFrom(mark, {"SET_CURRENT_PED_VEHICLE_WEAPON", "SET_PED_FIRING_PATTERN",
                                   "ADD_TEXT_COMPONENT_SUBSTRING_KEYBOARD_DISPLAY"}),
                  (std::vector<std::string>{
                      Call("SET_CURRENT_PED_VEHICLE_WEAPON", pilot, HexWord{weapon}),
                      Call("SET_PED_FIRING_PATTERN", pilot, HexWord{step.firingPattern}),
                      Call("ADD_TEXT_COMPONENT_SUBSTRING_KEYBOARD_DISPLAY", step.notification),
                  }));
        // The weapon is kept twice, in the script's record and in the host's ped. The two must
        // agree, because the next change is worked out from the script's record alone.
        EXPECT_EQ(ActiveHeli.currentVehicleWeapon, weapon);
        EXPECT_EQ(WorldFindPed(pilot)->currentVehicleWeapon, weapon) << "the host accepted the weapon";
        EXPECT_EQ(WorldFindPed(pilot)->firingPattern, step.firingPattern);
        ASSERT_NE(WorldStandingNotification(), nullptr);
        EXPECT_EQ(WorldStandingNotification()->text, step.notification);
    }
}

// None of these cases may touch the pilot's weapon or pattern, but they differ in what else the
// tick does. One weapon brings a notification, an unlisted current weapon is passed over silently,
// and with no weapons the tick stops before its prompt step.
TEST_F(PilotCommands, WeaponChangeWithOneNoneOrAnUnlistedCurrentWeaponSelectsNothing) {
    struct Case {
        const char* name;
        std::vector<const char*> weapons;
        bool unlistedCurrent;
        const char* notification; // null: none
        bool promptShown;
    } const cases[] = {
        {"one weapon", {"heli_cannon"}, false, "You only have one weapon", true},
        {"no weapon: the tick ends at once", {}, false, nullptr, false},
        {"current weapon not in the list", {"heli_rockets", "heli_homing_rockets"}, true, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        // The dummy gun is selected on the helicopter but does not appear in the weapon list, so
        // the lookup of the current weapon finds nothing to step on from. Passing 0 leaves the
        // first slot's weapon selected.
        HoverArmed(c.weapons, c.unlistedCurrent ? WorldHash("heli_dummy_gun") : 0);
        RequestRappel();
        const Hash current = ActiveHeli.currentVehicleWeapon;
        const std::size_t mark = TraceMark();
        ReleaseNow(KeyBindings.weaponChangeControl);
        // The prompt is made due so that its absence means something: in the case without weapons
        // only the early end of the tick can keep it away.
        MessageState.lastPromptTick = 0;
        RunTick();
        EXPECT_EQ(World.help.size(), c.promptShown ? 1u : 0u);
        // More ticks follow the release, so a selection made late, or a notification taken down
        // again, would show up in the checks below.
        RunTicksUntil(WorldTimeMs() + 200);

        EXPECT_EQ(CountCalls("SET_CURRENT_PED_VEHICLE_WEAPON", mark), 0u);
        EXPECT_EQ(CountCalls("SET_PED_FIRING_PATTERN", mark), 0u);
        EXPECT_EQ(ActiveHeli.currentVehicleWeapon, current);
        if (c.notification != nullptr) {
            ASSERT_NE(WorldStandingNotification(), nullptr);
            EXPECT_EQ(WorldStandingNotification()->text, c.notification) << "and it stays";
        } else {
            EXPECT_TRUE(World.feed.empty());
        }
    }
}

// The landing sequence moves the pilot over to the front seat, so that the player can take the
// controls; someone else in that seat, living or dead, would be thrown out, so the pilot then
// stays at the controls. A host that gives no task sequence (its id left 0) gets no order at all,
// and the helicopter stays active for a later release.
TEST_F(PilotCommands, LandGivesThePilotTheLandingSequenceAndEndsTheActiveState) {
    struct Case {
        const char* name;
        std::string seats;          // seat 0 first, as Board reads it
        std::optional<char> driver; // the helicopter's own driver, who then flies it
        bool movesOver;
        bool sequenceRefused = false;
    } const cases[] = {
        {"nobody in front: the pilot moves over", "-----", std::nullopt, true},
        {"a living front passenger aboard, the helicopter's own driver flying", "LP---", 'L', false},
        {"a dead front passenger left aboard", "D----", std::nullopt, false},
        {"the host gives no task sequence: nothing is ordered, the helicopter stays active", "-----",
         std::nullopt, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        const std::int32_t heli = HoverArmed({"heli_cannon", "heli_rockets"});
        Board(heli, c.seats, c.driver);
        RequestRappel();
        const std::int32_t pilot = ActiveHeli.pilot;
        ASSERT_NE(pilot, 0);
        const std::int32_t front = WorldSeatOccupant(heli, 0);
        EXPECT_EQ(front == 0, c.movesOver);
        const std::int32_t sequence = World.nextSequenceId;
        World.sequencesRefused = c.sequenceRefused;
        const std::size_t tasksBefore = WorldFindPed(pilot)->tasks.size();
        const std::size_t mark = TraceMark();
        ReleaseNow(KeyBindings.landControl);
        RunTick();

        std::vector<std::string> expected = {Call("IS_VEHICLE_SEAT_FREE", heli, 0, 0)};
        if (front != 0) {
            expected.push_back(Call("GET_PED_IN_VEHICLE_SEAT", heli, 0, 0));
        }
        expected.push_back(Call("OPEN_SEQUENCE_TASK", AnyAddress{}));
        if (!c.sequenceRefused) {
            expected.push_back(Call("GET_OFFSET_FROM_ENTITY_IN_WORLD_COORDS", player, 0.0f, 20.0f, 0.0f));
            expected.push_back(Call("TASK_HELI_MISSION", 0, heli, 0, 0, 100.0f, 220.0f, 30.0f, 4, 100.0f,
                                    20.0f, -1.0f, 20, -10, -1.0f, 32));
            if (c.movesOver) {
                expected.push_back(Call("TASK_SHUFFLE_TO_NEXT_VEHICLE_SEAT", 0, heli, 0));
                expected.push_back(Call("TASK_WARP_PED_INTO_VEHICLE", 0, heli, 0));
            }
            expected.push_back(Call("CLOSE_SEQUENCE_TASK", sequence));
            expected.push_back(Call("TASK_PERFORM_SEQUENCE", pilot, sequence));
            expected.push_back(Call("CLEAR_SEQUENCE_TASK", AnyAddress{}));
        }
        expected.push_back(Wait(0));
        EXPECT_EQ(TraceFrom(mark + 7), expected);
        EXPECT_EQ(ActiveHeli.pilot, pilot) << "kept for the next rappel";
        EXPECT_EQ(ActiveHeli.weaponList.size(), 2u);
        EXPECT_TRUE(World.sequences.empty()) << "cleared, or none opened";
        if (c.sequenceRefused) {
            EXPECT_EQ(ActiveHeli.helicopter, heli) << "still active";
            EXPECT_EQ(WorldFindPed(pilot)->tasks.size(), tasksBefore) << "no order at all";
            World.sequencesRefused = false;
            const std::size_t again = TraceMark();
            ReleaseNow(KeyBindings.landControl);
            RunTick();
            EXPECT_EQ(CountCalls("TASK_PERFORM_SEQUENCE", again), 1u) << "a later release lands";
        }
        EXPECT_EQ(ActiveHeli.helicopter, 0);
        const std::vector<SimTask>& tasks = WorldFindPed(pilot)->tasks;
        ASSERT_GE(tasks.size(), c.movesOver ? 3u : 1u);
        if (c.movesOver) {
            EXPECT_EQ(tasks[tasks.size() - 3].kind, "heli mission");
            EXPECT_EQ(tasks[tasks.size() - 2].kind, "shuffle to next seat");
            EXPECT_EQ(tasks[tasks.size() - 1].kind, "warp into vehicle");
        } else {
            EXPECT_EQ(tasks.back().kind, "heli mission");
        }

        const std::size_t next = TraceMark();
        RunTick();
        EXPECT_EQ(CountCalls("IS_CONTROL_PRESSED", next), 0u) << "no pilot commands once landed";

        RunTicksUntil(WorldTimeMs() + World.landingDurationMs + 100);
        ASSERT_EQ(WorldFindVehicle(heli)->heightAboveGround, 0.0f) << "landed";
        EXPECT_EQ(WorldSeatOccupant(heli, c.movesOver ? 0 : WorldDriverSeat), pilot);
        if (!c.movesOver) {
            EXPECT_EQ(WorldSeatOccupant(heli, 0), front) << "the front passenger keeps the seat";
        }
        EXPECT_TRUE(World.pushOuts.empty());
    }
}

// The pilot kept in ActiveHeli after a landing is used again even though it sits in seat 0 and the
// player has the controls. The second deployment has to swap them back: the player goes to a rope
// and the pilot into the driver seat.
TEST_F(PilotCommands, AfterLandingTheKeptPilotFliesTheNextDeployment) {
    const std::int32_t heli = DeployArmed({"heli_cannon", "heli_rockets"});
    const std::int32_t pilot = ActiveHeli.pilot;
    ReleaseNow(KeyBindings.landControl);
    RunTick();
    RunTicksUntil(WorldTimeMs() + World.landingDurationMs + 100);
    SimVehicle& landed = *WorldFindVehicle(heli);
    ASSERT_EQ(landed.heightAboveGround, 0.0f);
    ASSERT_EQ(WorldSeatOccupant(heli, 0), pilot) << "the pilot made room at the controls";

    // The player takes the controls and climbs back into the rappel band.
    WorldSeatPed(player, heli, WorldDriverSeat);
    // The height above ground and the position are separate values in the simulated world, so both
    // are raised by the same 12 units to keep them consistent.
    landed.heightAboveGround = 12.0f;
    landed.position.z += 12.0f;
    const std::size_t mark = TraceMark();
    RequestRappel();

    EXPECT_EQ(ActiveHeli.helicopter, heli);
    EXPECT_EQ(ActiveHeli.pilot, pilot);
    EXPECT_EQ(WorldSeatOccupant(heli, WorldDriverSeat), pilot);
    // GET_HASH_KEY is called only on the way to creating a pilot, for the model name, so zero
    // calls mean that this path was not entered.
    EXPECT_EQ(CountCalls("GET_HASH_KEY", mark), 0u) << "no new pilot";
    EXPECT_EQ(TraceFrom(mark, {"SET_PED_INTO_VEHICLE"}).back(),
              Call("SET_PED_INTO_VEHICLE", pilot, heli, -1));
    // The list is built anew for each deployment. It still holds two entries here, where adding to
    // the kept list would have left four.
    EXPECT_EQ(ActiveHeli.weaponList.size(), 2u);
    // The count covers the whole scene, one rappel from each of the two deployments.
    EXPECT_EQ(WorldPlayer().rappelCount, 2);
    EXPECT_EQ(WorldPlayer().vehicle, 0);
}

// The helicopter is one the player found in the world, and an adopted pilot one of the world's
// peds: the host deletes neither until the script has taken it over, and would leave the
// helicopter in the air with nobody at the controls. Whoever else is still aboard would be left in
// mid-air when it goes: they go with it, taken over first.
TEST_F(PilotCommands, DeleteTakesOverAndRemovesTheHelicopterAndThePilotThroughTheirHandles) {
    struct Case {
        const char* name;
        std::string seats;               // seat 0 first, as Board reads it
        std::optional<char> driver;      // the helicopter's own driver, who then flies it
        std::vector<std::string> aboard; // left aboard after the deployment, removed first
    } const cases[] = {
        {"a pilot created for it", "---", std::nullopt, {}},
        {"the front passenger adopted as the pilot", "L--", std::nullopt, {}},
        {"a dead passenger left in seat 3", "---D-", std::nullopt, {"S3"}},
        {"a dead front passenger left aboard", "D--", std::nullopt, {"S0"}},
        {"a living front passenger kept aboard while the helicopter's own driver flew", "LP-", 'L', {"S0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        const std::int32_t heli = HoverArmed({"heli_cannon"});
        const SceneNames names = Board(heli, c.seats, c.driver);
        RequestRappel();
        const std::int32_t pilot = ActiveHeli.pilot;
        ASSERT_NE(pilot, 0);
        const std::size_t mark = TraceMark();
        ReleaseNow(KeyBindings.deleteControl);
        MessageState.lastPromptTick = 0;
        RunTick();

        std::vector<std::string> expected;
        for (const std::string& name : c.aboard) {
            expected.push_back(Fill("SET_ENTITY_AS_MISSION_ENTITY({" + name + "}, 1, 1)", names));
            expected.push_back(Call("DELETE_ENTITY", AnyAddress{}));
        }
        for (const std::int32_t entity : {heli, pilot}) {
            expected.push_back(Call("SET_ENTITY_AS_MISSION_ENTITY", entity, 1, 1));
            expected.push_back(Call("DELETE_ENTITY", AnyAddress{}));
        }
        EXPECT_EQ(TraceFrom(mark, {"SET_ENTITY_AS_MISSION_ENTITY", "DELETE_ENTITY"}), expected);
        EXPECT_EQ(ActiveHeli.helicopter, 0);
        EXPECT_EQ(ActiveHeli.pilot, 0);
        EXPECT_EQ(WorldFindVehicle(heli), nullptr) << "the helicopter is gone, not left in the air";
        EXPECT_EQ(WorldFindPed(pilot), nullptr);
        for (const auto& [name, handle] : names) {
            if (name != "H" && name != "ME") {
                const SimPed* ped = WorldFindPed(handle);
                EXPECT_TRUE(ped == nullptr || ped->rappelCount == 1) << name << " is down or gone with it";
            }
        }
        EXPECT_NE(WorldFindPed(player), nullptr);
        EXPECT_TRUE(World.help.empty()) << "on foot after delete: no prompt";
        EXPECT_EQ(MessageState.lastPromptTick, StartTick + WorldTimeMs() - WorldFrameMs);
        RunTick();
        EXPECT_TRUE(World.errors.empty()) << "nobody was left in mid-air";
    }
}

// The first command that applies acts, and none when the host has removed the helicopter or its
// pilot since the last tick: the active state then ends, and nothing more is asked of either.
TEST_F(PilotCommands, ATickActsOnTheFirstCommandThatAppliesOnly) {
    struct Case {
        const char* name;
        bool attack;
        std::vector<std::int32_t> released;
        const char* acted;
        const char* removed = nullptr; // what the host removed before the tick: "helicopter", "pilot"
    } const cases[] = {
        {"weapon change before land and delete",
         false,
         {TestBindings.weaponChangeControl, TestBindings.landControl, TestBindings.deleteControl},
         "weapon change"},
        {"land before delete", false, {TestBindings.landControl, TestBindings.deleteControl}, "land"},
        {"attack before everything",
         true,
         {TestBindings.weaponChangeControl, TestBindings.deleteControl},
         "attack"},
        {"the helicopter removed by the host before an attack", true, {}, "nothing", "helicopter"},
        {"its pilot removed by the host before a land",
         false,
         {TestBindings.landControl},
         "nothing",
         "pilot"},
        {"its pilot removed by the host before a delete",
         false,
         {TestBindings.deleteControl},
         "nothing",
         "pilot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        const std::int32_t heli = DeployArmed({"heli_cannon", "heli_rockets"});
        const std::int32_t pilot = ActiveHeli.pilot;
        const std::string removed = c.removed != nullptr ? c.removed : "";
        if (!removed.empty()) {
            WorldRemoveByHost(removed == "helicopter" ? heli : pilot);
        }
        if (c.attack) {
            WorldHoldControl(AttackControl, WorldTimeMs(), WorldTimeMs() + WorldFrameMs);
        }
        for (const std::int32_t control : c.released) {
            ReleaseNow(control);
        }
        const std::size_t mark = TraceMark();
        RunTick();
        const std::string acted = c.acted;
        EXPECT_EQ(CountCalls("SET_VEHICLE_SHOOT_AT_TARGET", mark), acted == "attack" ? 1u : 0u);
        EXPECT_EQ(CountCalls("SET_CURRENT_PED_VEHICLE_WEAPON", mark), acted == "weapon change" ? 1u : 0u);
        EXPECT_EQ(CountCalls("TASK_PERFORM_SEQUENCE", mark), acted == "land" ? 1u : 0u);
        EXPECT_EQ(CountCalls("DELETE_ENTITY", mark), 0u);
        EXPECT_EQ(WorldFindVehicle(heli) != nullptr, removed != "helicopter");
        if (removed.empty()) {
            continue;
        }
        EXPECT_EQ(ActiveHeli.helicopter, 0) << "the active state ended";
        EXPECT_EQ(ActiveHeli.pilot, 0) << "and neither is named again";
        EXPECT_EQ(CountCalls("IS_CONTROL_PRESSED", mark), 0u) << "no command was looked at";
        const std::size_t next = TraceMark();
        RunTick();
        EXPECT_EQ(TraceFrom(next, {"DOES_ENTITY_EXIST"}).size(), 0u) << "nothing more asked of them";
    }
}

} // namespace
