// The frame tick: which branch runs on which state, what an idle tick costs, and which ticks
// end before the prompt step.
#include <gtest/gtest.h>

#include <algorithm>

#include "crew/crew_state.h"
#include "crew/tick.h"
#include "crew_scenario.h"
#include "firing_patterns.h"
#include "host/script_hook.h"

namespace {

using TickDispatch = CrewScenario;

// The expected trace is the full list for the tick, so one more host query in the idle path fails
// the test. On foot that is two commands. In a vehicle the rappel control makes a third, and a van
// is asked about it just as a helicopter is, because the model is looked at after a release.
TEST_F(TickDispatch, AnIdleTickAsksOnlyForThePlayerTheVehicleAndInAVehicleTheRappelControl) {
    struct Case {
        const char* name;
        const char* model; // null: on foot
        bool promptDue;
        bool asksRappelControl;
    } const cases[] = {
        {"on foot", nullptr, false, false},
        {"on foot, prompt due", nullptr, true, false},
        {"in a van", "sim_van", false, true},
        {"in a helicopter", "sim_heli_transport", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        if (c.model != nullptr) {
            const std::int32_t vehicle = WorldCreateVehicle(c.model, SimVector{0.0f, 0.0f, 10.0f}, 10.0f);
            WorldSeatPed(player, vehicle, WorldDriverSeat);
        }
        if (c.promptDue) {
            // Starting from zero makes the renewal visible, since the value must end at StartTick.
            // The trace for this row still holds two commands, so on foot a due period is renewed
            // without a help text being shown.
            MessageState.lastPromptTick = 0;
        }
        OnTick();
        std::vector<std::string> expected = {Call("PLAYER_PED_ID"), Call("GET_VEHICLE_PED_IS_IN", player, 0)};
        if (c.asksRappelControl) {
            expected.push_back(Call("IS_CONTROL_JUST_RELEASED", 0, TestBindings.rappelControl));
        }
        EXPECT_EQ(TraceFrom(0), expected) << "no pilot control is looked at while idle";
        EXPECT_EQ(MessageState.lastPromptTick, StartTick) << "the prompt step ran (and renewed a due period)";
    }
}

// While a helicopter is active, the tick first asks the host whether it and its pilot still
// exist. Then the pilot commands, whatever other vehicle the player sits in, and never the rappel
// request; only aboard the active helicopter itself (an order of the player's the host did not
// carry out) is the rappel control looked at, and no pilot command.
TEST_F(TickDispatch, WhileActiveThePilotCommandsRunUnlessThePlayerSitsInTheActiveHelicopter) {
    for (const bool aboard : {false, true}) {
        SCOPED_TRACE(aboard ? "aboard the active helicopter" : "in another helicopter");
        ResetScene();
        const std::int32_t heli = HoverWithPlayer();
        ActiveHeli.helicopter = aboard ? heli : WorldCreateVehicle("sim_heli_gunship", SimVector{}, 20.0f);
        ActiveHeli.pilot = AddPassenger(ActiveHeli.helicopter, aboard ? 0 : WorldDriverSeat);
        if (aboard) {
            WorldSeatPed(player, heli, 1);
            WorldSeatPed(ActiveHeli.pilot, heli, WorldDriverSeat);
        }
        WorldHoldControl(AttackControl, WorldTimeMs(), WorldTimeMs() + WorldFrameMs);
        OnTick();
        std::vector<std::string> expected = {
            Call("PLAYER_PED_ID"),
            Call("GET_VEHICLE_PED_IS_IN", player, 0),
            Call("DOES_ENTITY_EXIST", ActiveHeli.helicopter),
            Call("DOES_ENTITY_EXIST", ActiveHeli.pilot),
        };
        if (aboard) {
            expected.push_back(Call("IS_CONTROL_JUST_RELEASED", 0, TestBindings.rappelControl));
        } else {
            expected.push_back(Call("IS_CONTROL_PRESSED", 0, AttackControl));
        }
        std::vector<std::string> trace = TraceFrom(0);
        trace.resize(std::min(trace.size(), expected.size()));
        EXPECT_EQ(trace, expected);
        EXPECT_EQ(World.shootOrders.size(), aboard ? 0u : 1u) << "the attack is for a player who has left it";
        EXPECT_EQ(CountCalls("GET_VEHICLE_MAX_NUMBER_OF_PASSENGERS"), 0u) << "no rappel request while active";
    }
}

TEST_F(TickDispatch, ARefusalAndAWeaponChangeWithoutWeaponsEndTheTickBeforeThePromptStep) {
    enum class Scene { SpeedRefusal, NoWeapons, OneWeapon };
    struct Case {
        const char* name;
        Scene scene;
        bool promptShown;
    } const cases[] = {
        {"rappel refused for speed", Scene::SpeedRefusal, false},
        {"weapon change with no weapons", Scene::NoWeapons, false},
        {"weapon change with one weapon, for contrast", Scene::OneWeapon, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        HoverWithPlayer("sim_heli_transport", 10.0f, 8.0f);
        if (c.scene == Scene::SpeedRefusal) {
            ReleaseNow(KeyBindings.rappelControl);
        } else {
            // Another helicopter is active: aboard it, the player would be offered the rope.
            ActiveHeli.helicopter =
                WorldCreateVehicle("sim_heli_gunship", SimVector{0.0f, 0.0f, 40.0f}, 20.0f);
            ActiveHeli.pilot = AddPassenger(ActiveHeli.helicopter, WorldDriverSeat);
            if (c.scene == Scene::OneWeapon) {
                ActiveHeli.weaponList = {{WorldHash("heli_cannon"), true, ExpectedCannonFiringPattern}};
            }
            ReleaseNow(KeyBindings.weaponChangeControl);
        }
        MessageState.lastPromptTick = 0;
        RunTick();
        EXPECT_EQ(World.help.size(), c.promptShown ? 1u : 0u);
        EXPECT_EQ(MessageState.lastPromptTick, c.promptShown ? StartTick : 0u)
            << "a tick that ends early leaves the period alone";
    }
}

TEST_F(TickDispatch, TheDeploymentTickEndsWithTheCommandPromptAndPilotCommandsBeginInTheNextTick) {
    HoverWithPlayer();
    MessageState.lastPromptTick = 0;
    RequestRappel();
    ASSERT_NE(ActiveHeli.helicopter, 0);
    const std::vector<std::string> names = TraceNames();
    // The mission task serves as the landmark for the end of the deployment. What follows it must
    // be exactly the four help text commands and the wait, so a further task after it would show
    // up.
    const auto mission = std::find(names.begin(), names.end(), "TASK_HELI_MISSION");
    ASSERT_NE(mission, names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "IS_CONTROL_PRESSED"), names.end())
        << "no pilot command in the tick that deployed";
    EXPECT_EQ(std::vector<std::string>(mission + 1, names.end()),
              (std::vector<std::string>{"BEGIN_TEXT_COMMAND_DISPLAY_HELP",
                                        "ADD_TEXT_COMPONENT_SUBSTRING_PLAYER_NAME",
                                        "ADD_TEXT_COMPONENT_SUBSTRING_PLAYER_NAME",
                                        "END_TEXT_COMMAND_DISPLAY_HELP", "scriptWait(0)"}));
    ASSERT_EQ(World.help.size(), 1u);
    EXPECT_EQ(World.help[0].label, "jamyfafi");

    // Commands before the mark belong to the deployment tick; counting from here shows that the
    // attack control is polled once in the following tick.
    const std::size_t mark = TraceMark();
    RunTick();
    EXPECT_EQ(CountCalls("IS_CONTROL_PRESSED", mark), 1u);
}

TEST_F(TickDispatch, OneControlBoundForRappelAndLandRappelsWhileIdleAndLandsWhileActive) {
    // The two actions can share one control because the active state decides which of them is
    // polled in a tick.
    KeyBindings.landControl = KeyBindings.rappelControl;
    HoverWithPlayer();
    RequestRappel();
    const std::int32_t first = ActiveHeli.helicopter;
    ASSERT_NE(first, 0);

    // Back in a hovering helicopter, the same release now lands the active one.
    const std::int32_t second = HoverWithPlayer();
    // The first request stays in the trace, so the counts below start here. A deployment asks for
    // the passenger limit, which makes its absence the sign that the second release did not start
    // another one.
    const std::size_t mark = TraceMark();
    RequestRappel();
    EXPECT_EQ(ActiveHeli.helicopter, 0);
    EXPECT_EQ(CountCalls("TASK_PERFORM_SEQUENCE", mark), 1u);
    EXPECT_EQ(CountCalls("GET_VEHICLE_MAX_NUMBER_OF_PASSENGERS", mark), 0u) << "no deployment while active";
    EXPECT_EQ(WorldSeatOccupant(second, WorldDriverSeat), player);
}

} // namespace
