#include "crew_scenario.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "crew/crew_state.h"
#include "crew/tick.h"
#include "host/commands.h"
#include "host/script_hook.h"
#include "linked_host_image.h"
#include "sim_platform.h"
#include "test_seams.h"

std::string TraceArgument(std::int32_t value) {
    return std::to_string(value);
}

std::string TraceArgument(float value) {
    return FormatTraceFloat(value);
}

// A literal such as 0.5 reaches Call as a double; narrowing it first gives the same text as the
// float overload.
std::string TraceArgument(double value) {
    return TraceArgument(static_cast<float>(value));
}

// Hashes need their wrapper type: a bare std::uint32_t would convert equally well to the integer,
// float and double overloads, and the call would be ambiguous.
std::string TraceArgument(HexWord value) {
    return FormatTraceHash(value.value);
}

std::string TraceArgument(AnyAddress) {
    return "&var";
}

std::string TraceArgument(const char* text) {
    std::string quoted(1, '"');
    quoted += text;
    quoted += '"';
    return quoted;
}

std::string Wait(std::uint32_t milliseconds) {
    return "scriptWait(" + std::to_string(milliseconds) + ")";
}

// The braces belong to the token, so {S1} cannot match inside {S10}. With S1 = 12, "f({S1}, {S1})"
// becomes "f(12, 12)"; a name missing from the list stays in the text as written.
std::string Fill(std::string pattern, const std::vector<std::pair<std::string, std::int32_t>>& names) {
    for (const auto& [name, handle] : names) {
        const std::string token = "{" + name + "}";
        for (std::size_t at = pattern.find(token); at != std::string::npos; at = pattern.find(token)) {
            pattern.replace(at, token.size(), std::to_string(handle));
        }
    }
    return pattern;
}

void CrewScenario::SetUp() {
    ResetScene();
}

void CrewScenario::TearDown() {
    // Must come before the HasFailure check, so that a test failing only through host errors
    // prints its world log too.
    ReportHostErrors();
    if (HasFailure()) {
        std::printf("World log of the last scene:\n%s", WorldLogText().c_str());
    }
}

void CrewScenario::ResetScene() {
    // Has to run before the resets below, while the previous scene's errors can still be read.
    ReportHostErrors();
    SimHostReset();
    SimPlatform::Reset();
    SimPlatform::SetTickCount(StartTick);
    WorldReset();
    WorldAttachLinkedHostImage();
    ResetCrewState();
    ResetProbeState();
    ResetConfigState();
    // Assigned after the module resets, so that none of them can replace the test controls.
    KeyBindings = TestBindings;
    // The prompt period starts with the scene, so that only the tests about prompts see one.
    MessageState.lastPromptTick = StartTick;
    player = World.playerPed;
}

void CrewScenario::ReportHostErrors() {
    // ADD_FAILURE does not stop the test, so every recorded error is listed. Clearing both lists
    // afterwards keeps the next call from reporting the same errors again.
    for (const std::string& error : SimHost.protocolErrors) {
        ADD_FAILURE() << "protocol error: " << error;
    }
    for (const std::string& error : World.errors) {
        ADD_FAILURE() << "host misuse: " << error;
    }
    SimHost.protocolErrors.clear();
    World.errors.clear();
}

void CrewScenario::RunTick() {
    OnTick();
    scriptWait(0);
}

void CrewScenario::RunTicksUntil(std::uint64_t timeMs) {
    // Runs no tick if the time has already been reached; the last tick may carry the clock past
    // timeMs.
    while (WorldTimeMs() < timeMs) {
        RunTick();
    }
}

std::int32_t CrewScenario::HoverWithPlayer(const char* model, float height, float speed) {
    // The z coordinate is 30 plus the height, so the default height of 10 puts the helicopter at z
    // = 40.
    const std::int32_t heli = WorldCreateVehicle(model, SimVector{100.0f, 200.0f, 30.0f + height}, height);
    WorldFindVehicle(heli)->speed = speed;
    WorldSeatPed(player, heli, WorldDriverSeat);
    return heli;
}

std::int32_t CrewScenario::HoverArmed(const std::vector<const char*>& weapons, std::uint32_t selected) {
    const std::int32_t heli = HoverWithPlayer();
    for (const char* weapon : weapons) {
        WorldAddVehicleWeapon(heli, weapon);
    }
    if (selected != 0) {
        WorldFindVehicle(heli)->defaultWeapon = selected;
    }
    return heli;
}

std::int32_t CrewScenario::AddPassenger(std::int32_t vehicle, std::int32_t seat, bool alive) {
    const std::int32_t ped = WorldCreatePed("passenger", "sim_ped_crew");
    // Seated before the alive flag is written, so a dead ped goes through the same seating as a
    // living one.
    WorldSeatPed(ped, vehicle, seat);
    WorldFindPed(ped)->alive = alive;
    return ped;
}

std::int32_t CrewScenario::KeepPilot(bool alive) {
    const std::int32_t ped = WorldCreatePed("pilot", "s_m_y_pilot_01");
    WorldFindPed(ped)->alive = alive;
    // Only the pilot is set; ActiveHeli.helicopter keeps its value, so no deployment becomes
    // active here.
    ActiveHeli.pilot = ped;
    return ped;
}

void CrewScenario::ReleaseNow(std::int32_t control) {
    WorldReleaseControl(control, WorldTimeMs());
}

void CrewScenario::RequestRappel() {
    ReleaseNow(KeyBindings.rappelControl);
    RunTick();
}

RappelOutcome CrewScenario::RequestRappelOutcome() {
    EXPECT_EQ(ActiveHeli.helicopter, 0) << "the tick would run the pilot commands instead";
    ReleaseNow(KeyBindings.rappelControl);
    const Ped me = PLAYER_PED_ID();
    const RappelOutcome outcome = Stepwise::HandleRappelRequest(me, GET_VEHICLE_PED_IS_IN(me, false));
    scriptWait(0);
    return outcome;
}

std::int32_t CrewScenario::DeployArmed(std::initializer_list<const char*> weapons) {
    const std::int32_t heli = HoverArmed(weapons);
    RequestRappel();
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions need a function returning
    // void; the handle is returned even when a check fails.
    EXPECT_EQ(ActiveHeli.helicopter, heli) << "the deployment did not start";
    EXPECT_EQ(ActiveHeli.weaponList.size(), weapons.size()) << "the weapon list was not read";
    return heli;
}

namespace {

// "S<seat>", built by appending: here the mingw build's gcc warns (-Wrestrict, wrongly) that
// a literal put before the number's text may overlap it.
std::string SeatName(std::int32_t seat) {
    std::string name(1, 'S');
    name += std::to_string(seat);
    return name;
}

// The traced commands from index `from` on whose names are in `names` (a wait matches
// "scriptWait"), formatted like Call and Wait; all of them when `names` is empty.
std::vector<std::string> TraceNamed(std::size_t from, const std::vector<const char*>& names) {
    std::vector<std::string> lines;
    for (std::size_t i = from; i < SimHost.trace.size(); ++i) {
        const TraceEntry& entry = SimHost.trace[i];
        // A trace entry without a command is a wait, so it gets the name callers filter by.
        const char* name = entry.command != nullptr ? entry.command->name : "scriptWait";
        bool wanted = names.empty();
        for (const char* kept : names) {
            wanted = wanted || std::strcmp(kept, name) == 0;
        }
        if (wanted) {
            lines.push_back(FormatTraceEntry(entry));
        }
    }
    return lines;
}

} // namespace

CrewScenario::SceneNames CrewScenario::Board(std::int32_t heli, const std::string& seats,
                                             std::optional<char> driver) {
    const auto count = static_cast<std::int32_t>(seats.size());
    WorldSetPassengerSeats(heli, count);
    SceneNames names = {{"H", heli}, {"ME", player}};
    // Relies on the driver's seat being numbered directly before seat 0, so one loop covers both.
    // Board(heli, "L-P", 'D') sets three passenger seats, then seats a dead driver "DR", a living
    // "S0", nobody in seat 1 and the player in seat 2. The player gets no seat name, being "ME"
    // already.
    for (std::int32_t seat = driver ? WorldDriverSeat : 0; seat < count; ++seat) {
        // The driver's seat comes up only when `driver` holds a value, so the dereference is valid
        // and the seat number never indexes `seats` there.
        const char kind = seat == WorldDriverSeat ? *driver : seats[static_cast<std::size_t>(seat)];
        if (kind == 'P') {
            WorldSeatPed(player, heli, seat);
        } else if (kind != '-') {
            // Only 'L' gives a living ped; any letter other than 'P', '-' and 'L' seats a dead
            // one.
            names.emplace_back(seat == WorldDriverSeat ? std::string("DR") : SeatName(seat),
                               AddPassenger(heli, seat, kind == 'L'));
        }
    }
    return names;
}

std::int32_t CrewScenario::Named(const SceneNames& names, const std::string& name) {
    for (const auto& [key, handle] : names) {
        if (key == name) {
            return handle;
        }
    }
    ADD_FAILURE() << "no " << name << " in the scene";
    return 0;
}

std::vector<std::string> CrewScenario::TraceFrom(std::size_t from,
                                                 std::initializer_list<const char*> names) const {
    return TraceNamed(from, names);
}

std::vector<std::string> CrewScenario::SeatSteps(std::size_t from,
                                                 std::initializer_list<const char*> also) const {
    std::vector<const char*> names = {"SET_PED_INTO_VEHICLE", "TASK_RAPPEL_FROM_HELI",
                                      "SET_ENTITY_AS_MISSION_ENTITY", "DELETE_ENTITY"};
    names.insert(names.end(), also);
    std::vector<std::string> steps = TraceNamed(from, names);
    steps.erase(std::remove_if(steps.begin(), steps.end(),
                               [](const std::string& step) {
                                   return step == Wait(0) || step == Wait(100) || step == Wait(500) ||
                                          step == Wait(5);
                               }),
                steps.end());
    return steps;
}

std::size_t CrewScenario::CountCalls(const char* name, std::size_t from) const {
    // Matches by name whatever the arguments; for "scriptWait" the polls and frame waits count as
    // well, unlike in SeatSteps.
    return TraceFrom(from, {name}).size();
}

std::vector<std::string> CrewScenario::HelpShown() const {
    std::vector<std::string> shown;
    for (const SimHelpText& help : World.help) {
        // The colon is added even without pieces, so a bare label reads "label:" with no trailing
        // space.
        std::string text = help.label + ":";
        for (const std::string& piece : help.pieces) {
            text += " " + piece;
        }
        shown.push_back(text);
    }
    return shown;
}
