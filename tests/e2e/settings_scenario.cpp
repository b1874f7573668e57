// The settings file beside the plugin, the log in the current directory. The plugin, copied into
// a game folder of this scenario's own, is loaded afresh for each start: with the settings file
// the release ships, the same saved with a byte-order mark and as UTF-16, none at all, named
// lines with a misspelt name, and two files far larger than any settings (whose starts are
// timed and printed). The whole log of the small ones is printed, as a player would send it.
#include <cstdio>
#include <string>
#include <vector>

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
    // The log's lines after the settings line; for a start without a file, or with a file that
    // gives the release's controls (when this is empty), those lines are known.
    std::vector<std::string> reasons;
    bool printLog;
    bool timed; // prints how long the start's script slice took
};

struct StartPlace {
    std::string plugin;
    std::string settings;
    std::string log;
};

// The log of a start without a settings file: every control the release's, the file not found,
// and why for each of the four.
std::string LogWithoutSettings(const std::string& settingsPath) {
    std::string log = ExpectedHeliCrewLog(settingsPath);
    log.replace(log.rfind("read\r\n"), 6, "not found\r\n");
    for (const GameBinding& binding : GameBindings) {
        log += std::string(binding.role) + ": the settings file was not read, so it is " +
               std::to_string(binding.control) + " " + binding.name + "\r\n";
    }
    return log;
}

// The file's text in UTF-16, little-endian after its byte-order mark: each byte one unit, as
// the release's ASCII text becomes when Notepad saves it as "Unicode".
std::string AsUtf16(const std::string& text) {
    std::string file = "\xFF\xFE";
    for (const char c : text) {
        file += {c, '\0'};
    }
    return file;
}

// The release's controls with one line misspelt: land keeps its default, and the log says why.
const std::string MisspeltSettings = "rappel=73\r\nweapon change=52\r\nlnad=51\r\ndelete=47\r\n";
const std::vector<std::string> MisspeltReasons = {
    "unknown name at \"lnad=51\": the line is ignored",
    "land: the settings do not name it, so it is 51 INPUT_CONTEXT"};

void PlayStart(const StartPlace& place, const SettingsStart& start) {
    DeleteFileW(WidePath(place.settings).c_str());
    if (start.present) {
        WriteWholeFile(place.settings, start.settings);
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
    if (start.present && start.reasons.empty()) {
        CheckHeliCrewLog(log, place.settings, start.what);
    } else if (start.present) {
        std::string expected = ExpectedHeliCrewLog(place.settings);
        for (const std::string& line : start.reasons) {
            expected += line + "\r\n";
        }
        CheckEqualText(log, expected, std::string(start.what) + ": the log gives the controls and says why");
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
    WriteWholeFile(place.log,
                   "a stale log from an earlier start\r\nwith more lines\r\nthan the plugin writes\r\n"
                   "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n");

    if (!ConnectScriptHook() || !LoadPluginFrom(place.plugin)) {
        Check(false, "the game starts with the stand-in script hook and HeliCrew.asi loaded");
        return;
    }
    Check(ReadWholeFile(place.log).rfind("a stale log", 0) == 0, "loading alone writes no log");
    Check(UnloadPlugin(), "the plugin unloads before its script ever started");

    const SettingsStart starts[] = {
        {"the release's settings file", true, released, {}, true, false},
        {"that file saved with a byte-order mark", true, "\xEF\xBB\xBF" + released, {}, true, false},
        {"that file saved as UTF-16", true, AsUtf16(released), {}, true, false},
        {"no settings file", false, "", {}, true, false},
        {"rappel=73 lines with a misspelt name", true, MisspeltSettings, MisspeltReasons, true, false},
        {"50 MB of spaces before the settings",
         true,
         std::string(50'000'000, ' ') + released,
         {},
         false,
         true},
        {"10 million leading zeros in the first of four numbers",
         true,
         std::string(10'000'000, '0') + "73 52 51 47\r\n",
         {},
         false,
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
