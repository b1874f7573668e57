// The settings file beside the plugin, the log in the current directory. The plugin, copied into
// a game folder of this scenario's own, is loaded afresh for each start: with the settings file
// the release ships, the same saved with a byte-order mark, none at all, and two files far larger
// than any settings (whose starts are timed and printed). The whole log of the first three is
// printed, as a player would send it.
#include <cstdio>
#include <fstream>
#include <string>

#include "e2e_checks.h"
#include "game_session.h"
#include "game_settings.h"
#include "log_file.h"
#include "scenarios.h"
#include "script_fiber.h"
#include "sim_host.h"
#include "windows_api.h"

namespace {

struct SettingsStart {
    const char* what;
    bool present;         // false: no settings file
    std::string settings; // its bytes
    bool printLog;
    bool timed; // prints how long the start's script slice took
};

struct StartPlace {
    std::string plugin;
    std::string settings;
    std::string log;
};

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The log of a start without a settings file: every binding 0, the file not found, and why for
// each of the four.
std::string LogWithoutSettings(const std::string& settingsPath) {
    std::string log = "read controls from log HeliCrew-controls.txt\r\n";
    for (const GameBinding& binding : GameBindings) {
        log += std::string(binding.role) + " 0 INPUT_NEXT_CAMERA\r\n";
    }
    log += "HeliCrew " HELICREW_VERSION "\r\nsettings " + settingsPath + ": not found\r\n";
    for (const GameBinding& binding : GameBindings) {
        log +=
            std::string(binding.role) + ": the settings file was not read, so it is 0 INPUT_NEXT_CAMERA\r\n";
    }
    return log;
}

void PlayStart(const StartPlace& place, const SettingsStart& start) {
    DeleteFileW(WidePath(place.settings).c_str());
    if (start.present) {
        WriteFile(place.settings, start.settings);
    }
    ResetWorld();
    SimHostReset();
    if (!LoadPluginFrom(place.plugin)) {
        Check(false, std::string(start.what) + ": the plugin loads");
        return;
    }
    Check(StartScript(), std::string(start.what) + ": the script starts");
    const std::size_t firstSlice = ScriptFiber.slices.size();
    RunFrames(5);
    const std::string log = ReadWholeFile(place.log);
    if (start.present) {
        CheckHeliCrewLog(log, place.settings, start.what);
    } else {
        CheckEqualText(log, LogWithoutSettings(place.settings),
                       std::string(start.what) + ": the log says the file was not found and why each is 0");
    }
    if (start.printLog) {
        PrintHeliCrewLog(std::string("the log of a start with ") + start.what, log);
    }
    if (start.timed && firstSlice < ScriptFiber.slices.size()) {
        std::printf("  the start with %s (the settings read, then the first tick) took %.1f ms\n", start.what,
                    ScriptFiber.slices[firstSlice].wallMicroseconds / 1000.0);
    }
    Check(StopGame(), std::string(start.what) + ": the plugin unloads");
    CheckEqualText(ReadWholeFile(place.log), log,
                   std::string(start.what) + ": the unload leaves the log as it was");
}

} // namespace

void RunSettingsScenario() {
    const std::string runFolder = CurrentFolder();
    const std::string gameFolder = runFolder + "game\\";
    const StartPlace place = {gameFolder + "HeliCrew.asi", gameFolder + "HeliCrew.ini",
                              runFolder + "HeliCrew.log"};
    CreateDirectoryW(WidePath(gameFolder).c_str(), nullptr);
    Check(CopyFileW(WidePath(GameFile("HeliCrew.asi")).c_str(), WidePath(place.plugin).c_str(), 0) != 0,
          "the plugin is copied into a game folder of the scenario's own", place.plugin);
    const std::string released = ReadWholeFile(GameFile("HeliCrew.ini"));
    Check(released.find("\r\n") != std::string::npos && released.find("\n\n") == std::string::npos,
          "the game folder holds the release's settings file, with its CR LF line ends");
    WriteFile(place.log, "a stale log from an earlier start\r\nwith more lines\r\nthan the plugin writes\r\n"
                         "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n");

    if (!ConnectScriptHook() || !LoadPluginFrom(place.plugin)) {
        Check(false, "the game starts with the stand-in script hook and HeliCrew.asi loaded");
        return;
    }
    Check(ReadWholeFile(place.log).rfind("a stale log", 0) == 0, "loading alone writes no log");
    Check(UnloadPlugin(), "the plugin unloads before its script ever started");

    const SettingsStart starts[] = {
        {"the release's settings file", true, released, true, false},
        {"that file saved with a byte-order mark", true, "\xEF\xBB\xBF" + released, true, false},
        {"no settings file", false, "", true, false},
        {"50 MB of spaces before the numbers", true, std::string(50'000'000, ' ') + released, false, true},
        {"10 million leading zeros in the first number", true, std::string(10'000'000, '0') + released, false,
         true},
    };
    for (const SettingsStart& start : starts) {
        PlayStart(place, start);
    }
    Check(!FileExists(gameFolder + "HeliCrew.log"), "no HeliCrew.log appears in the game folder");
    DeleteFileW(WidePath(place.settings).c_str());
    DeleteFileW(WidePath(place.plugin).c_str());
    RemoveDirectoryW(WidePath(gameFolder).c_str());
}
