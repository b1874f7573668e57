// The settings file changed while the game runs. The real plugin, copied with the release's
// settings into a game folder of this scenario's own, plays with the player hovering a
// helicopter: while the file stays as it was, the plugin looks at it about once a second and
// opens, reads and allocates nothing; rewritten with another rappel control, it is read again,
// the log says so with the controls and the reasons, the player is told once, and the old rappel
// control no longer deploys; removed, the log says so, nobody is told, and the new control still
// deploys. The plugin's file calls are counted through its imports (plugin_files.h), its heap
// calls through its heap imports (plugin_heap.h).
#include <cstdint>
#include <string>
#include <vector>

#include "e2e_checks.h"
#include "game_session.h"
#include "game_settings.h"
#include "log_file.h"
#include "plugin_files.h"
#include "plugin_heap.h"
#include "scenarios.h"
#include "script_fiber.h"
#include "sim_host.h"
#include "windows_api.h"
#include "world.h"
#include "world_views.h"

namespace {

constexpr char Notice[] = "HeliCrew settings read again";
constexpr std::uint32_t FrameSleepMs = 10;
// Far more frames than the plugin's once-a-second look needs, on a machine however busy.
constexpr std::uint64_t FramesToWaitForALook = 1500;

// What the player writes: rappel on the jump control, by its name; the others left out.
constexpr char Rewritten[] = "; my controls\r\n[HeliCrew]\r\nrappel = input_jump\r\n";

struct ChangePlace {
    std::string plugin;
    std::string settings;
    std::string log;
};

ChangePlace Place;
std::int32_t Transport = 0;

std::string LogNow() {
    return ReadWholeFile(Place.log);
}

// Frames, each followed by a short real wait, until the real time has passed.
void PlayFor(std::uint64_t milliseconds) {
    const std::uint64_t end = GetTickCount64() + milliseconds;
    while (GetTickCount64() < end) {
        RunFrame(FrameSleepMs);
    }
}

std::size_t LogLength = 0;

bool LogGrew() {
    return LogNow().size() > LogLength;
}

// Frames until the log has more than it has now; what came after it, then.
std::string PlayUntilTheLogGrows() {
    const std::string before = LogNow();
    LogLength = before.size();
    RunFramesUntil(LogGrew, FramesToWaitForALook, FrameSleepMs);
    // The plugin writes a change's lines in one slice: one more frame has them all.
    RunFrame(FrameSleepMs);
    return LogNow().substr(before.size());
}

// A second of unchanged file: about one look, no open, no read, no allocation.
void CheckAnUnchangedFileIsOnlyLookedAt(const std::string& when, std::uint64_t milliseconds) {
    const PluginFileCalls before = PluginFiles;
    StartCountingPluginAllocations();
    const std::uint64_t start = GetTickCount64();
    PlayFor(milliseconds);
    const std::uint64_t elapsed = GetTickCount64() - start;
    const std::size_t allocations = StopCountingPluginAllocations();
    const std::size_t looks = PluginFiles.settingsLooks - before.settingsLooks;
    Check(looks >= 1 && looks <= elapsed / 1000 + 1,
          when + ": the plugin looked at the file at most once a second, and did look",
          std::to_string(looks) + " looks in " + std::to_string(elapsed) + " ms");
    CheckEqual(static_cast<std::int64_t>(PluginFiles.settingsOpens - before.settingsOpens), 0,
               when + ": it never opened the file");
    CheckEqual(static_cast<std::int64_t>(PluginFiles.reads - before.reads), 0, when + ": it read no byte");
    CheckEqual(static_cast<std::int64_t>(allocations), 0, when + ": the looks asked for no memory");
}

void CheckReadAgain() {
    const std::size_t opensBefore = PluginFiles.settingsOpens;
    WriteWholeFile(Place.settings, Rewritten);
    const std::string appended = PlayUntilTheLogGrows();
    CheckEqualText(appended,
                   "settings " + Place.settings +
                       ": read again\r\n"
                       "rappel 22 INPUT_JUMP\r\n"
                       "weapon change 52 INPUT_CONTEXT_SECONDARY\r\n"
                       "land 51 INPUT_CONTEXT\r\n"
                       "delete 47 INPUT_DETONATE\r\n"
                       "weapon change: the settings do not name it, so it is 52 INPUT_CONTEXT_SECONDARY\r\n"
                       "land: the settings do not name it, so it is 51 INPUT_CONTEXT\r\n"
                       "delete: the settings do not name it, so it is 47 INPUT_DETONATE\r\n",
                   "rewritten while the game runs: the log says the file was read again, with each control "
                   "and why three of them are the defaults");
    CheckEqual(static_cast<std::int64_t>(PluginFiles.settingsOpens - opensBefore), 1,
               "rewritten: the plugin opened the file once to read it again");
    PlayFor(1500);
    Check(WorldFeedTexts() == std::vector<std::string>{Notice}, "the player was told once, on screen",
          "shown " + QuotedList(WorldFeedTexts()));
    CheckAnUnchangedFileIsOnlyLookedAt("after it was read again", 2500);

    WorldReleaseControl(RappelBinding.control, World.timeMs + 100);
    RunFrames(60, FrameSleepMs);
    Check(WorldSeatOccupant(Transport, WorldDriverSeat) == World.playerPed && WorldPlayer().rappelCount == 0,
          "the old rappel control (73) no longer sends anyone down");
}

void CheckRemoved() {
    DeleteFileW(WidePath(Place.settings).c_str());
    const std::string appended = PlayUntilTheLogGrows();
    CheckEqualText(appended, "settings " + Place.settings + ": not found\r\n",
                   "removed while the game runs: the log says the file is not found");
    PlayFor(1500);
    CheckEqualText(LogNow().substr(LogNow().size() - appended.size()), appended,
                   "a second later the log has nothing more");
    CheckEqual(static_cast<std::int64_t>(WorldFeedTexts().size()), 1, "nobody is told of a file that went");

    WorldReleaseControl(22, World.timeMs + 100);
    Check(RunFramesUntil(DeploymentHasEnded, 3000), "the new rappel control (22) still deploys");
}

} // namespace

void RunSettingsChangeScenario() {
    const std::string runFolder = CurrentFolder();
    const std::string gameFolder = runFolder + "game\\";
    Place = {gameFolder + "HeliCrew.asi", gameFolder + "HeliCrew.ini", runFolder + "HeliCrew.log"};
    CreateDirectoryW(WidePath(gameFolder).c_str(), nullptr);
    Check(CopyFileW(WidePath(GameFile("HeliCrew.asi")).c_str(), WidePath(Place.plugin).c_str(), 0) != 0 &&
              CopyFileW(WidePath(GameFile("HeliCrew.ini")).c_str(), WidePath(Place.settings).c_str(), 0) != 0,
          "the plugin and the release's settings are copied into a game folder of the scenario's own");

    ResetWorld();
    SimHostReset();
    Transport = WorldCreateVehicle("sim_heli_transport", SimVector{300.0f, 200.0f, 60.0f}, 10.0f);
    WorldSeatPed(World.playerPed, Transport, WorldDriverSeat);
    if (!ConnectScriptHook() || !LoadPluginFrom(Place.plugin)) {
        Check(false, "the game starts with the stand-in script hook and HeliCrew.asi loaded");
        return;
    }
    Check(RedirectPluginFileCalls(Game.plugin),
          "the plugin's file imports are redirected to counting wrappers");
    RedirectPluginHeapCalls(Game.plugin);
    Check(StartScript(), "the script starts");
    RunFrames(5, FrameSleepMs);
    CheckHeliCrewLog(LogNow(), Place.settings, "at the start");
    CheckEqual(static_cast<std::int64_t>(PluginFiles.settingsOpens), 1, "the start opened the settings once");

    CheckAnUnchangedFileIsOnlyLookedAt("the release's file left as it is", 3500);
    const std::size_t startLength = LogNow().size();
    CheckReadAgain();
    CheckRemoved();
    PrintHeliCrewLog("what a change while the game runs adds to the log", LogNow().substr(startLength));

    CheckNoProtocolBreach();
    CheckNoWorldMisuse();
    Check(StopGame(), "the plugin unloads");
    DeleteFileW(WidePath(Place.plugin).c_str());
    RemoveDirectoryW(WidePath(gameFolder).c_str());
}
