// Every host command wrapper against the host's own catalogue: its hash, exactly its
// arguments in push order and encoding, and nothing else.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "command_catalogue.h"
#include "host/commands.h"
#include "sim_host.h"
#include "world.h"

namespace {

using NativeInvoker::Encode;

// Wrappers that take a pointer push the address itself, so call and expectation must name the same
// object. Namespace scope gives these variables one address for the whole run and keeps them valid
// after WrapperCases has returned.
std::int32_t entityVariable = 0;
Hash hashVariable = 0;
// One shared pointer, since the text arguments are compared by address: two separate literals with
// equal text need not have the same one.
const char* const label = "STRING";

std::uint64_t Address(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address);
}

// The call is a std::function because some rows capture a pointer, which a plain function pointer
// cannot hold. The words are what the host must receive, one 64-bit entry per argument in push
// order.
struct WrapperCase {
    const char* name;
    std::function<void()> call;
    std::vector<std::uint64_t> words;
};

std::vector<WrapperCase> WrapperCases() {
    std::int32_t* const e = &entityVariable;
    Hash* const h = &hashVariable;
    return {
        {"PLAYER_PED_ID", [] { PLAYER_PED_ID(); }, {}},
        {"PLAYER_ID", [] { PLAYER_ID(); }, {}},
        {"GET_VEHICLE_PED_IS_IN", [] { GET_VEHICLE_PED_IS_IN(7, false); }, {7, 0}},
        {"IS_CONTROL_PRESSED", [] { IS_CONTROL_PRESSED(0, 24); }, {0, 24}},
        {"IS_CONTROL_JUST_RELEASED", [] { IS_CONTROL_JUST_RELEASED(0, -1); }, {0, 0xFFFFFFFFu}},
        {"GET_ENTITY_PLAYER_IS_FREE_AIMING_AT",
         [e] { GET_ENTITY_PLAYER_IS_FREE_AIMING_AT(2, e); },
         {2, Address(e)}},
        {"GET_ENTITY_COORDS", [] { GET_ENTITY_COORDS(9, true); }, {9, 1}},
        {"GET_OFFSET_FROM_ENTITY_IN_WORLD_COORDS",
         [] { GET_OFFSET_FROM_ENTITY_IN_WORLD_COORDS(9, 0.0f, 40.0f, -2.5f); },
         {9, 0, Encode(40.0f), Encode(-2.5f)}},
        {"GET_ENTITY_HEIGHT_ABOVE_GROUND", [] { GET_ENTITY_HEIGHT_ABOVE_GROUND(3); }, {3}},
        {"GET_ENTITY_SPEED", [] { GET_ENTITY_SPEED(3); }, {3}},
        {"GET_ENTITY_MODEL", [] { GET_ENTITY_MODEL(3); }, {3}},
        {"IS_THIS_MODEL_A_HELI", [] { IS_THIS_MODEL_A_HELI(0x9C429B6Au); }, {0x9C429B6Au}},
        {"IS_PED_DEAD_OR_DYING", [] { IS_PED_DEAD_OR_DYING(5, true); }, {5, 1}},
        {"DOES_ENTITY_EXIST", [] { DOES_ENTITY_EXIST(5); }, {5}},
        {"SET_ENTITY_AS_MISSION_ENTITY", [] { SET_ENTITY_AS_MISSION_ENTITY(5, true, true); }, {5, 1, 1}},
        {"DELETE_ENTITY", [e] { DELETE_ENTITY(e); }, {Address(e)}},
        {"DOES_VEHICLE_ALLOW_RAPPEL", [] { DOES_VEHICLE_ALLOW_RAPPEL(3); }, {3}},
        {"GET_VEHICLE_MAX_NUMBER_OF_PASSENGERS", [] { GET_VEHICLE_MAX_NUMBER_OF_PASSENGERS(3); }, {3}},
        {"IS_VEHICLE_SEAT_FREE", [] { IS_VEHICLE_SEAT_FREE(3, 2, false); }, {3, 2, 0}},
        {"GET_PED_IN_VEHICLE_SEAT", [] { GET_PED_IN_VEHICLE_SEAT(3, -1, false); }, {3, 0xFFFFFFFFu, 0}},
        {"SET_VEHICLE_DOOR_OPEN", [] { SET_VEHICLE_DOOR_OPEN(3, 2, false, true); }, {3, 2, 0, 1}},
        {"SET_PED_INTO_VEHICLE", [] { SET_PED_INTO_VEHICLE(5, 3, -1); }, {5, 3, 0xFFFFFFFFu}},
        {"DOES_VEHICLE_HAVE_WEAPONS", [] { DOES_VEHICLE_HAVE_WEAPONS(3); }, {3}},
        {"IS_ANY_PED_RAPPELLING_FROM_HELI", [] { IS_ANY_PED_RAPPELLING_FROM_HELI(3); }, {3}},
        {"TASK_RAPPEL_FROM_HELI", [] { TASK_RAPPEL_FROM_HELI(5, 1.0f); }, {5, 0x3F800000u}},
        {"SET_VEHICLE_SHOOT_AT_TARGET",
         [] { SET_VEHICLE_SHOOT_AT_TARGET(6, 0, 1.0f, 2.0f, 3.0f); },
         {6, 0, Encode(1.0f), Encode(2.0f), Encode(3.0f)}},
        {"TASK_HELI_MISSION",
         [] {
             TASK_HELI_MISSION(6, 3, 0, 1, 10.0f, 20.0f, 30.0f, 10, 100.0f, 20.0f, 0.0f, 20, -10, -1.0f, 32);
         },
         {6, 3, 0, 1, Encode(10.0f), Encode(20.0f), Encode(30.0f), 10, Encode(100.0f), Encode(20.0f), 0, 20,
          0xFFFFFFF6u, Encode(-1.0f), 32}},
        {"SET_CURRENT_PED_VEHICLE_WEAPON",
         [] { SET_CURRENT_PED_VEHICLE_WEAPON(6, 0xABCDEF12u); },
         {6, 0xABCDEF12u}},
        {"GET_CURRENT_PED_VEHICLE_WEAPON", [h] { GET_CURRENT_PED_VEHICLE_WEAPON(6, h); }, {6, Address(h)}},
        {"SET_PED_FIRING_PATTERN", [] { SET_PED_FIRING_PATTERN(6, 0x914E786Fu); }, {6, 0x914E786Fu}},
        {"SET_BLOCKING_OF_NON_TEMPORARY_EVENTS",
         [] { SET_BLOCKING_OF_NON_TEMPORARY_EVENTS(6, true); },
         {6, 1}},
        {"OPEN_SEQUENCE_TASK", [e] { OPEN_SEQUENCE_TASK(e); }, {Address(e)}},
        {"CLOSE_SEQUENCE_TASK", [] { CLOSE_SEQUENCE_TASK(4); }, {4}},
        {"TASK_PERFORM_SEQUENCE", [] { TASK_PERFORM_SEQUENCE(6, 4); }, {6, 4}},
        {"CLEAR_SEQUENCE_TASK", [e] { CLEAR_SEQUENCE_TASK(e); }, {Address(e)}},
        {"TASK_SHUFFLE_TO_NEXT_VEHICLE_SEAT", [] { TASK_SHUFFLE_TO_NEXT_VEHICLE_SEAT(0, 3, 0); }, {0, 3, 0}},
        {"TASK_WARP_PED_INTO_VEHICLE", [] { TASK_WARP_PED_INTO_VEHICLE(0, 3, 0); }, {0, 3, 0}},
        {"GET_HASH_KEY", [] { GET_HASH_KEY(label); }, {Address(label)}},
        {"REQUEST_MODEL", [] { REQUEST_MODEL(0x1234u); }, {0x1234u}},
        {"HAS_MODEL_LOADED", [] { HAS_MODEL_LOADED(0x1234u); }, {0x1234u}},
        {"SET_MODEL_AS_NO_LONGER_NEEDED", [] { SET_MODEL_AS_NO_LONGER_NEEDED(0x1234u); }, {0x1234u}},
        {"CREATE_PED_INSIDE_VEHICLE",
         [] { CREATE_PED_INSIDE_VEHICLE(3, 29, 0x1234u, -1, true, true); },
         {3, 29, 0x1234u, 0xFFFFFFFFu, 1, 1}},
        {"BEGIN_TEXT_COMMAND_THEFEED_POST", [] { BEGIN_TEXT_COMMAND_THEFEED_POST(label); }, {Address(label)}},
        {"ADD_TEXT_COMPONENT_SUBSTRING_KEYBOARD_DISPLAY",
         [] { ADD_TEXT_COMPONENT_SUBSTRING_KEYBOARD_DISPLAY(label); },
         {Address(label)}},
        {"THEFEED_REMOVE_ITEM", [] { THEFEED_REMOVE_ITEM(17); }, {17}},
        {"END_TEXT_COMMAND_THEFEED_POST_TICKER",
         [] { END_TEXT_COMMAND_THEFEED_POST_TICKER(false, true); },
         {0, 1}},
        {"BEGIN_TEXT_COMMAND_DISPLAY_HELP", [] { BEGIN_TEXT_COMMAND_DISPLAY_HELP(label); }, {Address(label)}},
        {"ADD_TEXT_COMPONENT_SUBSTRING_PLAYER_NAME",
         [] { ADD_TEXT_COMPONENT_SUBSTRING_PLAYER_NAME(label); },
         {Address(label)}},
        {"END_TEXT_COMMAND_DISPLAY_HELP",
         [] { END_TEXT_COMMAND_DISPLAY_HELP(0, false, false, 5000); },
         {0, 0, 0, 5000}},
    };
}

class HostCommandWrappers : public ::testing::Test {
  protected:
    void SetUp() override {
        WorldReset();
        SimHostReset();
    }
};

TEST_F(HostCommandWrappers, EachPushesItsHashAndExactlyItsArguments) {
    const std::vector<WrapperCase> cases = WrapperCases();
    std::set<std::string> covered;
    for (const WrapperCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the trace for every row is what makes the count of one below mean that this
        // wrapper sent one command.
        SimHostReset();
        c.call();
        // The message is evaluated on failure alone, so front() is not called on an empty list.
        EXPECT_TRUE(SimHost.protocolErrors.empty()) << SimHost.protocolErrors.front();
        ASSERT_EQ(SimHost.trace.size(), 1u);
        const TraceEntry& entry = SimHost.trace.front();
        // A null command would be dereferenced on the next line, so it has to end the test here.
        ASSERT_NE(entry.command, nullptr);
        EXPECT_STREQ(entry.command->name, c.name);
        // Comparing the vectors covers the number of arguments as well as their values, so a
        // missing or surplus push fails even when the rest agrees.
        EXPECT_EQ(entry.args, c.words);
        covered.insert(c.name);
    }
    // The set counts distinct names, so a command added to the catalogue without a row in
    // WrapperCases leaves it one short.
    EXPECT_EQ(covered.size(), CommandCount) << "every catalogued command has exactly one wrapper case";
}

TEST_F(HostCommandWrappers, CatalogueHashesAreDistinct) {
    std::set<std::uint64_t> hashes;
    for (const CommandInfo& command : CommandCatalogue) {
        // insert returns false in second when the value was already there, so the command named in
        // a failure is the later of the two that share a hash. The hashes must differ because the
        // hash is what a wrapper pushes to say which command it wants.
        EXPECT_TRUE(hashes.insert(command.hash).second) << command.name;
    }
}

} // namespace
