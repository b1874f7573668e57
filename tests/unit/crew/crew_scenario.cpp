#include "crew_scenario.h"

#include <cstdio>
#include <cstring>

#include "crew/crew_state.h"
#include "crew/tick.h"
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

std::string TraceArgument(double value) {
    return TraceArgument(static_cast<float>(value));
}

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
    ReportHostErrors();
    if (HasFailure()) {
        std::printf("World log of the last scene:\n%s", WorldLogText().c_str());
    }
}

void CrewScenario::ResetScene() {
    ReportHostErrors();
    SimHostReset();
    SimPlatform::Reset();
    SimPlatform::SetTickCount(StartTick);
    WorldReset();
    WorldAttachLinkedHostImage();
    ResetCrewState();
    ResetProbeState();
    ResetConfigState();
    KeyBindings = TestBindings;
    // The prompt period starts with the scene, so that only the tests about prompts see one.
    MessageState.lastPromptTick = StartTick;
    player = World.playerPed;
}

void CrewScenario::ReportHostErrors() {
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
    while (WorldTimeMs() < timeMs) {
        RunTick();
    }
}

std::int32_t CrewScenario::HoverWithPlayer(const char* model, float height, float speed) {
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
    WorldSeatPed(ped, vehicle, seat);
    WorldFindPed(ped)->alive = alive;
    return ped;
}

std::int32_t CrewScenario::KeepPilot(bool alive) {
    const std::int32_t ped = WorldCreatePed("pilot", "s_m_y_pilot_01");
    WorldFindPed(ped)->alive = alive;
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

std::int32_t CrewScenario::DeployArmed(std::initializer_list<const char*> weapons) {
    const std::int32_t heli = HoverArmed(weapons);
    RequestRappel();
    EXPECT_EQ(ActiveHeli.helicopter, heli) << "the deployment did not start";
    EXPECT_EQ(ActiveHeli.weaponList.size(), weapons.size()) << "the weapon list was not read";
    return heli;
}

std::vector<std::string> CrewScenario::TraceFrom(std::size_t from,
                                                 std::initializer_list<const char*> names) const {
    std::vector<std::string> lines;
    for (std::size_t i = from; i < SimHost.trace.size(); ++i) {
        const TraceEntry& entry = SimHost.trace[i];
        const char* name = entry.command != nullptr ? entry.command->name : "scriptWait";
        bool wanted = names.size() == 0;
        for (const char* kept : names) {
            wanted = wanted || std::strcmp(kept, name) == 0;
        }
        if (wanted) {
            lines.push_back(FormatTraceEntry(entry));
        }
    }
    return lines;
}

std::size_t CrewScenario::CountCalls(const char* name, std::size_t from) const {
    return TraceFrom(from, {name}).size();
}

std::vector<std::string> CrewScenario::HelpShown() const {
    std::vector<std::string> shown;
    for (const SimHelpText& help : World.help) {
        std::string text = help.label + ":";
        for (const std::string& piece : help.pieces) {
            text += " " + piece;
        }
        shown.push_back(text);
    }
    return shown;
}
