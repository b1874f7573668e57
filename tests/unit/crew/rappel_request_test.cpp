// The rappel request: the checks in their order, the silent ones, and the refusals for a
// helicopter outside the rappel envelope with their boundary values.
#include <gtest/gtest.h>

#include <cstring>

#include "crew/crew_state.h"
#include "crew/tick.h"
#include "crew_scenario.h"

namespace {

using RappelRequest = CrewScenario;

// A refusal is checked by comparing the whole command trace of one tick, so a host query added,
// dropped or moved in the request path fails here even when the refusal text stays right. The
// table sits on the bounds: heights of 5.0 and 15.0 are refused, while a speed of 5.0 is still
// accepted.
TEST_F(RappelRequest, HeightAndSpeedOutsideTheEnvelopeAreRefusedAfterThePermissionCheck) {
    struct Case {
        float height;
        float speed;
        const char* refusal; // null: the deployment starts
    } const cases[] = {
        {4.0f, 0.0f, "Cannot rappel, Pull Up"},
        {5.0f, 0.0f, "Cannot rappel, Pull Up"},
        {5.01f, 0.0f, nullptr},
        {14.99f, 0.0f, nullptr},
        {15.0f, 0.0f, "Cannot rappel, Descent"},
        {40.0f, 0.0f, "Cannot rappel, Descent"},
        {10.0f, 5.0f, nullptr},
        {10.0f, 5.01f, "Cannot rappel, Slow Down"},
        {4.0f, 9.0f, "Cannot rappel, Pull Up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "height " << c.height << ", speed " << c.speed);
        ResetScene();
        const std::int32_t heli = HoverWithPlayer("sim_heli_transport", c.height, c.speed);
        // With the last prompt at tick zero a prompt is due, so a tick that got as far as its
        // prompt step would overwrite this value. Finding the zero again below shows that the
        // refusal ended the tick first.
        MessageState.lastPromptTick = 0;
        ReleaseNow(KeyBindings.rappelControl);
        OnTick();
        if (c.refusal == nullptr) {
            EXPECT_EQ(ActiveHeli.helicopter, heli);
            EXPECT_EQ(WorldPlayer().rappelCount, 1);
            continue;
        }
        std::vector<std::string> expected = {
            Call("PLAYER_PED_ID"),
            Call("GET_VEHICLE_PED_IS_IN", player, 0),
            Call("IS_CONTROL_JUST_RELEASED", 0, TestBindings.rappelControl),
            Call("GET_ENTITY_MODEL", heli),
            Call("IS_THIS_MODEL_A_HELI", HexWord{WorldHash("sim_heli_transport")}),
            Call("DOES_VEHICLE_ALLOW_RAPPEL", heli),
            Call("GET_ENTITY_HEIGHT_ABOVE_GROUND", heli),
        };
        // Speed is asked for once the height has passed. The row with 10 m and speed 5.01
        // therefore has the extra query, while 4 m at speed 9 stops at the height and is told to
        // pull up, though it is too fast as well.
        if (c.height > 5.0f && c.height < 15.0f) {
            expected.push_back(Call("GET_ENTITY_SPEED", heli));
        }
        expected.push_back(Call("BEGIN_TEXT_COMMAND_THEFEED_POST", "STRING"));
        expected.push_back(Call("ADD_TEXT_COMPONENT_SUBSTRING_KEYBOARD_DISPLAY", c.refusal));
        expected.push_back(Call("END_TEXT_COMMAND_THEFEED_POST_TICKER", 0, 1));
        EXPECT_EQ(TraceFrom(0), expected) << "and the tick ends there, without its prompt";
        EXPECT_EQ(ActiveHeli.helicopter, 0);
        EXPECT_EQ(WorldSeatOccupant(heli, WorldDriverSeat), player);
        EXPECT_EQ(MessageState.lastPromptTick, 0u);
    }
}

TEST_F(RappelRequest, NoReleaseNoHelicopterAndNoPermissionAreIgnoredSilently) {
    enum class Scene { NoRelease, StillHeld, Van, PermissionCannotBeSet };
    struct Case {
        const char* name;
        Scene scene;
        // The count tells where the tick gave up. Player, vehicle and control make 3; the model
        // and the helicopter question make 5, where the van drops out; the rappel permission
        // question makes 6.
        std::size_t commands; // the tick's commands before its prompt step
    } const cases[] = {
        {"no release", Scene::NoRelease, 3},
        {"control held, not yet released", Scene::StillHeld, 3},
        {"released in a van", Scene::Van, 5},
        {"released where the permission cannot be set", Scene::PermissionCannotBeSet, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetScene();
        const std::int32_t vehicle =
            HoverWithPlayer(c.scene == Scene::Van ? "sim_van" : "sim_heli_transport");
        if (c.scene == Scene::PermissionCannotBeSet) {
            // The vehicle's object leads to no record, so there is no word to set.
            std::memset(WorldFindVehicle(vehicle)->object + 32, 0, 8);
        }
        if (c.scene == Scene::StillHeld) {
            // The hold runs until 1000 ms, so its release frame lies well beyond the tick run
            // here, and the control counts as pressed but not as just released.
            WorldHoldControl(KeyBindings.rappelControl, 0, 1000);
        } else if (c.scene != Scene::NoRelease) {
            ReleaseNow(KeyBindings.rappelControl);
        }
        const std::uint32_t word = WorldRappelPermissionWord(vehicle);
        OnTick();
        EXPECT_EQ(TraceFrom(0).size(), c.commands);
        EXPECT_EQ(WorldRappelPermissionWord(vehicle), word) << "nothing written";
        EXPECT_EQ(ActiveHeli.helicopter, 0);
        EXPECT_TRUE(World.feed.empty());
    }
}

TEST_F(RappelRequest, ThePermissionBitIsSetAndTheWordsOtherBitsKept) {
    for (const bool preset : {false, true}) {
        SCOPED_TRACE(preset ? "bit already set" : "bit clear");
        ResetScene();
        const std::int32_t heli = HoverWithPlayer();
        WorldSetRappelPermission(heli, preset);
        // The expected value is built from the word as it was before the request, so an overwrite
        // that lost another set bit would fail. With the bit preset the OR changes nothing and the
        // word must come out equal.
        const std::uint32_t before = WorldRappelPermissionWord(heli);
        RequestRappel();
        EXPECT_EQ(WorldRappelPermissionWord(heli), before | WorldRappelPermissionBit);
        EXPECT_EQ(ActiveHeli.helicopter, heli);
    }
}

} // namespace
