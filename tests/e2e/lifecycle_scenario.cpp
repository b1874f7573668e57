// Load, frames, unload: what a script hook sees of the plugin's life.
#include <cstdint>
#include <cstring>
#include <string>

#include "e2e_checks.h"
#include "game_session.h"
#include "scenarios.h"
#include "script_fiber.h"
#include "sim_host.h"
#include "trace_views.h"
#include "windows_api.h"
#include "world.h"

namespace {

constexpr std::uint64_t Frames = 30;

// Copies the pointer's bits, since C++ does not promise a cast from a function pointer to an
// object pointer. The static_assert keeps the memcpy from reading or writing past either pointer
// should their sizes differ.
const void* CodeAddress(void (*routine)()) {
    const void* address;
    static_assert(sizeof address == sizeof routine);
    std::memcpy(&address, &routine, sizeof address);
    return address;
}

// The slice's problem as a check detail, or an empty text when it is one plain tick: the two
// queries first (the vehicle asked for the player's ped), no other tick inside, the loop's
// scriptWait(0) last.
std::string TickProblem(const ScriptSlice& slice, std::uint64_t expectedFrame) {
    const std::vector<std::string> names = SliceNames(slice);
    const std::string where =
        "frame " + std::to_string(slice.frame) + ": " + RenderTrace(slice.traceBegin, slice.traceEnd);
    // Tested first, so that a skipped frame is reported as such even when the slice's calls are in
    // order.
    if (slice.frame != expectedFrame) {
        return "expected frame " + std::to_string(expectedFrame) + ", " + where;
    }
    // The size test must come first: names[0], names[1] and back() are undefined on a shorter
    // list. Three is the least that holds both queries and the wait; extra calls between them are
    // accepted.
    if (names.size() < 3 || names[0] != "PLAYER_PED_ID" || names[1] != "GET_VEHICLE_PED_IS_IN" ||
        names.back() != "scriptWait(0)") {
        return where;
    }
    // The first name is already known to match, so the count is at least 1 and a difference means
    // that a second tick began within the same slice.
    if (CountCommand(slice.traceBegin, slice.traceEnd, "PLAYER_PED_ID") != 1) {
        return "more than one tick in " + where;
    }
    const TraceEntry& player = SimHost.trace[slice.traceBegin];
    const TraceEntry& vehicle = SimHost.trace[slice.traceBegin + 1];
    // Compares only the low 32 bits of the ped query's result: a result of 0x100000005 matches an
    // argument of 5. at() throws if the call was recorded with fewer than two arguments.
    if (vehicle.args.at(0) != (player.result & 0xFFFFFFFFu) || vehicle.args.at(1) != 0) {
        return "the vehicle query is not for the player's ped, " + where;
    }
    return "";
}

void CheckOneTickPerFrame() {
    CheckEqual(static_cast<std::int64_t>(ScriptFiber.slices.size()), static_cast<std::int64_t>(Frames),
               "the script ran in each of the " + std::to_string(Frames) + " frames");
    std::size_t plainTicks = 0;
    std::string firstProblem;
    // Frame numbers count from the first slice rather than from zero: if that one ran in frame 12,
    // slice 3 must carry frame 15. A gap or a repeated frame thus makes a later slice fail.
    const std::uint64_t firstFrame = ScriptFiber.slices.empty() ? 0 : ScriptFiber.slices.front().frame;
    for (std::size_t i = 0; i < ScriptFiber.slices.size(); ++i) {
        const std::string problem = TickProblem(ScriptFiber.slices[i], firstFrame + i);
        if (problem.empty()) {
            ++plainTicks;
        } else if (firstProblem.empty()) {
            firstProblem = problem;
        }
    }
    // The second condition matters when no slice was recorded: 0 == 0 alone would pass. Only the
    // first problem is shown, as one missed frame makes each later slice fail too.
    Check(plainTicks == ScriptFiber.slices.size() && plainTicks > 0,
          "every frame ran one OnTick: PLAYER_PED_ID, GET_VEHICLE_PED_IS_IN(player, 0), then scriptWait(0)",
          firstProblem);
}

} // namespace

void RunLifecycleScenario() {
    ResetWorld();
    // Every later step needs both the hook and the plugin, so a failure of either ends the
    // scenario here. LoadPlugin is not tried when the hook fails to connect.
    if (!ConnectScriptHook() || !LoadPlugin()) {
        Check(false, "the game starts with the stand-in script hook and HeliCrew.asi loaded");
        return;
    }
    // Held in a local so that the comparison after the unload does not depend on what Game.plugin
    // holds by then.
    void* const module = Game.plugin;
    CheckEqual(SimHost.registerCount, 1, "loading the plugin registered its script once");
    Check(SimHost.registeredModule == module,
          "it registered with its own module handle, the one LoadLibraryW gave");
    Check(IsInPluginImage(CodeAddress(SimHost.registeredEntry)),
          "the registered entry lies inside HeliCrew.asi");
    // Must stay ahead of StartScript: until the script runs, any entry in the trace can come only
    // from loading.
    Check(SimHost.trace.empty(), "loading ran no host command and no wait",
          RenderTrace(0, SimHost.trace.size()));

    Check(StartScript(), "the script starts on a fiber of its own");
    RunFrames(Frames);
    CheckOneTickPerFrame();
    CheckNoProtocolBreach();

    // Taken before UnloadPlugin, so the final comparison also catches a command issued during the
    // unload itself, not just in the three frames after it.
    const std::size_t traced = SimHost.trace.size();
    Check(UnloadPlugin(), "FreeLibrary unloads the plugin");
    CheckEqual(SimHost.unregisterCount, 1, "unloading unregistered the script once");
    Check(SimHost.unregisteredModule == module, "with the same module handle");
    CheckEqual(SimHost.registerCount, 1, "and registered nothing more");
    Check(GetModuleHandleA("HeliCrew.asi") == nullptr, "HeliCrew.asi is gone from the process");
    StopScript();
    RunFrames(3);
    CheckEqual(static_cast<std::int64_t>(SimHost.trace.size()), static_cast<std::int64_t>(traced),
               "no host command after the unload");
}
