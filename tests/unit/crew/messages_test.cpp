// Feed notifications and the periodic help prompt: the exact host commands, the 10-second
// period, and which prompt a tick shows.
#include <gtest/gtest.h>

#include "crew/crew_state.h"
#include "crew/messages.h"
#include "crew/tick.h"
#include "crew_scenario.h"
#include "firing_patterns.h"
#include "platform/platform.h"

namespace {

using Messages = CrewScenario;

// RappelLine is shown alone and so ends without the ~n~ line break. The three lines below it carry
// their own break, because the command prompt joins them into one text.
const std::string RappelLine = "~INPUT_VEH_DUCK~ to Rappel";
const std::string LandLine = "~INPUT_VEH_EXIT~ to Land~n~";
const std::string DeleteLine = "~INPUT_DETONATE~ to Delete~n~";
const std::string ChangeWeaponLine = "~INPUT_VEH_SELECT_NEXT_WEAPON~ to Change Weapon~n~";

// The notification id is carried from call to call in MessageState.notificationId. Each
// ShowNotification stores the id of its new item there, and the next call uses it to name the item
// to remove, so at most one notification of the script stands at a time.
TEST_F(Messages, TheFirstNotificationRemovesNothingAndEachLaterOneRemovesTheOneBefore) {
    ShowNotification("Cannon Selected");
    // This is the whole trace from its start, so it also shows that THEFEED_REMOVE_ITEM is not
    // sent while there is no earlier notification to name.
    EXPECT_EQ(TraceFrom(0), (std::vector<std::string>{
                                Call("BEGIN_TEXT_COMMAND_THEFEED_POST", "STRING"),
                                Call("ADD_TEXT_COMPONENT_SUBSTRING_KEYBOARD_DISPLAY", "Cannon Selected"),
                                Call("END_TEXT_COMMAND_THEFEED_POST_TICKER", 0, 1),
                            }));
    ASSERT_EQ(World.feed.size(), 1u);
    const std::int32_t first = World.feed[0].id;
    EXPECT_EQ(MessageState.notificationId, first);

    // Removed after the new one is composed, even when the host has taken it down already.
    World.feed[0].removed = true;
    std::size_t mark = TraceMark();
    ShowNotification("Rockets Selected");
    // The removal sits between the text component and the closing post command. The order is part
    // of what is checked, so moving the removal before the text or after the post fails here.
    EXPECT_EQ(TraceFrom(mark), (std::vector<std::string>{
                                   Call("BEGIN_TEXT_COMMAND_THEFEED_POST", "STRING"),
                                   Call("ADD_TEXT_COMPONENT_SUBSTRING_KEYBOARD_DISPLAY", "Rockets Selected"),
                                   Call("THEFEED_REMOVE_ITEM", first),
                                   Call("END_TEXT_COMMAND_THEFEED_POST_TICKER", 0, 1),
                               }));
    const std::int32_t second = World.feed[1].id;
    EXPECT_EQ(MessageState.notificationId, second);

    mark = TraceMark();
    ShowNotification("You only have one weapon");
    EXPECT_EQ(CountCalls("THEFEED_REMOVE_ITEM", mark), 1u);
    // The third call must name the second notification, not the first. This fails if the stored id
    // is set once and not renewed by each post.
    EXPECT_EQ(TraceFrom(mark, {"THEFEED_REMOVE_ITEM"}),
              std::vector<std::string>{Call("THEFEED_REMOVE_ITEM", second)});
    ASSERT_NE(WorldStandingNotification(), nullptr);
    EXPECT_EQ(WorldStandingNotification()->text, "You only have one weapon");
    EXPECT_TRUE(World.feed[1].removed) << "only the latest notification stands";
}

// The comparison is strict. At exactly 10000 ms nothing is shown and lastPromptTick stays as it
// was, while at 10001 ms the prompt appears and lastPromptTick becomes the current tick.
TEST_F(Messages, ThePromptComesOnlyWhenMoreThanTenSecondsHavePassed) {
    struct Case {
        std::uint64_t sinceLastPrompt;
        bool shown;
    } const cases[] = {{10000, false}, {10001, true}, {50000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sinceLastPrompt);
        ResetScene();
        const std::int32_t heli = HoverWithPlayer();
        // The last prompt is placed in the past relative to StartTick, the tick value the first
        // tick of a scene reads. With 10001 the stored value is StartTick - 10001, which leaves a
        // difference of 10001 and makes the prompt due.
        MessageState.lastPromptTick = StartTick - c.sinceLastPrompt;
        // OnTick is called directly rather than through RunTick, so the trace ends with the step's
        // own last command and no frame wait follows it.
        OnTick();
        EXPECT_EQ(MessageState.lastPromptTick, c.shown ? StartTick : StartTick - c.sinceLastPrompt);
        if (!c.shown) {
            // Three host commands belong to the rest of the tick and run whether or not a prompt
            // is due. That is why the case that shows the prompt compares its trace only from
            // index 3 on.
            EXPECT_EQ(TraceFrom(0).size(), 3u) << "between prompts the step runs no host command";
            continue;
        }
        // A due prompt first asks for the vehicle's model and whether that model is a helicopter,
        // and only then builds the help text. These questions cost nothing between prompts because
        // the period is checked before them.
        EXPECT_EQ(TraceFrom(3), (std::vector<std::string>{
                                    Call("GET_ENTITY_MODEL", heli),
                                    Call("IS_THIS_MODEL_A_HELI", HexWord{WorldHash("sim_heli_transport")}),
                                    Call("BEGIN_TEXT_COMMAND_DISPLAY_HELP", "STRING"),
                                    Call("ADD_TEXT_COMPONENT_SUBSTRING_PLAYER_NAME", RappelLine.c_str()),
                                    Call("END_TEXT_COMMAND_DISPLAY_HELP", 0, 0, 0, 5000),
                                }));
    }
}

// The period runs on even when there is nothing to show. The first tick on foot sets
// lastPromptTick to StartTick, so entering a helicopter straight afterwards does not bring the
// prompt up at once.
TEST_F(Messages, OnFootThePeriodStillRenewsSoAHelicopterShowsItsPromptOnlyAPeriodLater) {
    MessageState.lastPromptTick = 0;
    RunTick();
    EXPECT_EQ(MessageState.lastPromptTick, StartTick);
    EXPECT_TRUE(World.help.empty());

    HoverWithPlayer();
    RunTicksUntil(10000);
    EXPECT_TRUE(World.help.empty()) << "not at once on entering the helicopter";
    RunTicksUntil(10020);
    ASSERT_EQ(World.help.size(), 1u);
    // Ticks come 10 ms apart. At 10000 ms the difference from the renewal is exactly 10000, which
    // is not enough, so the prompt comes with the next tick at 10010 ms.
    EXPECT_EQ(World.help[0].shownAtMs, 10010u) << "in the first tick more than 10000 ms after the renewal";
}

// Being in a vehicle is not enough: the van case has a vehicle but a model that is no helicopter.
// All three cases still renew the period, so a prompt that was held back is not retried in the
// next tick.
TEST_F(Messages, TheRappelPromptShowsOnlyInAHelicopter) {
    struct Case {
        const char* model; // null: on foot
        std::vector<std::string> shown;
    } const cases[] = {
        {"sim_heli_scout", {"STRING: " + RappelLine}},
        {"sim_van", {}},
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model != nullptr ? c.model : "on foot");
        ResetScene();
        if (c.model != nullptr) {
            HoverWithPlayer(c.model);
        }
        // Zero lies more than a period before StartTick, which makes the prompt due in the very
        // next tick. Other tests here use the same setting for the same purpose.
        MessageState.lastPromptTick = 0;
        RunTick();
        EXPECT_EQ(HelpShown(), c.shown);
        EXPECT_EQ(MessageState.lastPromptTick, StartTick);
    }
}

TEST_F(Messages, TheCommandPromptListsWeaponChangeOnlyWithMoreThanOneWeapon) {
    const VehicleWeaponEntry cannon{WorldHash("heli_cannon"), true, ExpectedCannonFiringPattern};
    const VehicleWeaponEntry rockets{WorldHash("heli_rockets"), false, ExpectedRocketFiringPattern};
    struct Case {
        VehicleWeaponList weapons;
        std::vector<std::string> shown;
    } const cases[] = {
        {{}, {"jamyfafi: " + LandLine + " " + DeleteLine}},
        {{cannon}, {"jamyfafi: " + LandLine + " " + DeleteLine}},
        {{cannon, rockets}, {"jamyfafi: " + LandLine + " " + DeleteLine + " " + ChangeWeaponLine}},
        {{cannon, rockets, cannon}, {"jamyfafi: " + LandLine + " " + DeleteLine + " " + ChangeWeaponLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapons.size());
        ResetScene();
        ActiveHeli.helicopter = WorldCreateVehicle("sim_heli_gunship", SimVector{0.0f, 0.0f, 20.0f}, 20.0f);
        ActiveHeli.pilot = AddPassenger(ActiveHeli.helicopter, WorldDriverSeat);
        ActiveHeli.weaponList = c.weapons;
        MessageState.lastPromptTick = 0;
        RunTick();
        EXPECT_EQ(HelpShown(), c.shown);
        EXPECT_EQ(TraceFrom(0, {"END_TEXT_COMMAND_DISPLAY_HELP"}),
                  std::vector<std::string>{Call("END_TEXT_COMMAND_DISPLAY_HELP", 0, 0, 0, 5000)});
    }
}

TEST_F(Messages, WithEveryBindingZeroThePromptNamesControlZero) {
    // A value-initialised record holds 0 for every control. Zero is a valid control number with a
    // name of its own, so the prompt names that control instead of leaving the key out or showing
    // nothing.
    KeyBindings = KeyBindingsRecord{};
    HoverWithPlayer();
    MessageState.lastPromptTick = 0;
    RunTick();
    EXPECT_EQ(HelpShown(), std::vector<std::string>{"STRING: ~INPUT_NEXT_CAMERA~ to Rappel"});
}

// Landing and deleting clear ActiveHeli.helicopter before the same tick reaches its prompt step.
// That step then takes the branch without an active helicopter and shows the rappel prompt if the
// vehicle read at the start of the tick is a helicopter, or nothing for a player on foot.
TEST_F(Messages, TheTickThatLandsOrDeletesPromptsForTheVehicleReadAtItsStart) {
    struct Case {
        const char* name;
        std::int32_t control;
        bool playerInHelicopter;
        std::vector<std::string> shown;
    } const cases[] = {
        {"land, player in a helicopter", TestBindings.landControl, true, {"STRING: " + RappelLine}},
        {"land, player on foot", TestBindings.landControl, false, {}},
        {"delete, player in a helicopter", TestBindings.deleteControl, true, {"STRING: " + RappelLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        const std::int32_t heli = WorldCreateVehicle("sim_heli_gunship", SimVector{0.0f, 0.0f, 20.0f}, 20.0f);
        // The active state is put together by hand, without a deployment, so the player can be
        // placed freely and no earlier ticks have touched the prompt period.
        ActiveHeli.helicopter = heli;
        ActiveHeli.pilot = AddPassenger(heli, WorldDriverSeat);
        if (c.playerInHelicopter) {
            // This helicopter is a second one, apart from the active gunship. Deleting the active
            // one therefore leaves the player's vehicle in place, and the rappel prompt still has
            // something to refer to.
            HoverWithPlayer();
        }
        ReleaseNow(c.control);
        MessageState.lastPromptTick = 0;
        RunTick();
        EXPECT_EQ(ActiveHeli.helicopter, 0);
        EXPECT_EQ(HelpShown(), c.shown);
    }
}

} // namespace
