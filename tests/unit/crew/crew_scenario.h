// The scenario fixture of the crew tests: a fresh world, script hook, platform and module state
// for every test, the stand-in host image attached, and helpers that build scenes, run ticks and
// read the trace. Every test fails on a breach of the call protocol or a misuse of the host.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "config/key_bindings.h"
#include "crew/rappel_deployment.h"
#include "sim_host.h"
#include "world.h"

inline constexpr std::uint64_t StartTick = 5'000'000;
inline constexpr std::int32_t AttackControl = 24;
// Distinct controls, so that a trace shows which binding was asked.
inline constexpr KeyBindingsRecord TestBindings{73, 99, 75, 47};

// A hash argument as the trace prints it.
struct HexWord {
    std::uint32_t value;
};
// An address argument as the trace prints it.
struct AnyAddress {};

std::string TraceArgument(std::int32_t value);
std::string TraceArgument(float value);
std::string TraceArgument(double value);
std::string TraceArgument(HexWord value);
std::string TraceArgument(AnyAddress);
std::string TraceArgument(const char* text);

// One traced command the way FormatTraceEntry prints it: Call("SET_PED_INTO_VEHICLE", 5, 3, 1).
template <typename... Args>
std::string Call(const char* name, Args... args) {
    std::string text = std::string(name) + "(";
    bool first = true;
    ((text += (first ? "" : ", ") + TraceArgument(args), first = false), ...);
    return text + ")";
}
std::string Wait(std::uint32_t milliseconds);

class CrewScenario : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A fresh scene inside one test, for each row of a table; what went wrong in the scene
    // before is reported first.
    void ResetScene();
    // Fails the test for every protocol error and host misuse so far, then forgets them.
    void ReportHostErrors();

    // One pass of the script loop: the tick, then the wait that hands the frame back.
    void RunTick();
    // Ticks until the world time has reached timeMs.
    void RunTicksUntil(std::uint64_t timeMs);

    // A helicopter hovering inside the rappel envelope, the player at the controls.
    std::int32_t HoverWithPlayer(const char* model = "sim_heli_transport", float height = 10.0f,
                                 float speed = 0.0f);
    // The same transport armed with these weapons in slot order. selected: the weapon the host
    // reports current for a pilot at its controls; 0, the first slot's.
    std::int32_t HoverArmed(const std::vector<const char*>& weapons, std::uint32_t selected = 0);
    std::int32_t AddPassenger(std::int32_t vehicle, std::int32_t seat, bool alive = true);
    // A ped standing on the ground, kept in ActiveHeli.pilot as if left by an earlier landing.
    std::int32_t KeepPilot(bool alive);
    // Releases a control in the frame now running (the next tick sees it).
    void ReleaseNow(std::int32_t control);
    // Releases the rappel control and runs the tick that handles it, the whole deployment included.
    void RequestRappel();
    // The same tick without its prompt step (the scene's prompt is never due), answering where
    // the request ended. Only while no helicopter is active, as the tick calls the request.
    RappelOutcome RequestRappelOutcome();
    // A deployment from an armed transport, the player and no passengers aboard; leaves the
    // helicopter active, the player on the ground and the created pilot at the controls.
    std::int32_t DeployArmed(std::initializer_list<const char*> weapons);

    // A scene's peds and helicopter under the names Fill replaces.
    using SceneNames = std::vector<std::pair<std::string, std::int32_t>>;
    // Seats a helicopter by a plan, seat 0 first: 'P' the player, 'L' a living ped, 'D' a dead
    // one, '-' nobody; the helicopter gets as many passenger seats as the plan has. A driver
    // ('P', 'L', 'D' or '-') is seated first, the same way; without one the driver's seat stays
    // as it is. Names the helicopter "H", the player "ME", the driver "DR" and the ped of seat i
    // "S<i>".
    SceneNames Board(std::int32_t heli, const std::string& seats, std::optional<char> driver = std::nullopt);
    // The handle of a name of the scene; a name it lacks fails the test and answers 0.
    static std::int32_t Named(const SceneNames& names, const std::string& name);

    // The traced commands from index `from` on whose names are in `names` (a wait matches
    // "scriptWait"), formatted like Call and Wait; all of them when `names` is empty.
    std::vector<std::string> TraceFrom(std::size_t from, std::initializer_list<const char*> names = {}) const;
    // What a deployment decides of who sits where and who goes down, from index `from` on: the
    // seat changes, ropes and removals (each with its take-over), and the commands named in
    // `also` (a wait as "scriptWait"). Of the waits only the pauses after rope orders are kept: the
    // polls of the seats ordered down (100 ms), of the ropes (500 ms) and of a model (5 ms), and
    // the frames handed back (0), are left out.
    std::vector<std::string> SeatSteps(std::size_t from, std::initializer_list<const char*> also = {}) const;
    std::size_t TraceMark() const { return SimHost.trace.size(); }
    std::size_t CountCalls(const char* name, std::size_t from = 0) const;
    // The help texts shown since the test began, as "label: piece piece ...".
    std::vector<std::string> HelpShown() const;

    std::int32_t player = 0;
};

// Replaces {ME}, {H}, {P1}...: expected trace lines written once for a table of scenes.
std::string Fill(std::string pattern, const std::vector<std::pair<std::string, std::int32_t>>& names);
