// The game wherever the player put it: the real plugin, copied with its settings into folders
// named in Cyrillic and in Chinese and into one whose path is longer than 260 characters, reads
// its settings there and writes its log in a current directory of the same kind.
#include <string>
#include <vector>

#include "e2e_checks.h"
#include "game_session.h"
#include "log_file.h"
#include "scenarios.h"
#include "script_fiber.h"
#include "sim_host.h"
#include "windows_api.h"
#include "world.h"

namespace {

struct PlaceCase {
    const char* what;
    std::string current; // the current directory, below this scenario's own
    std::string game;    // the game folder, below the current directory
    std::string module;  // the plugin's file name; its settings and log are named after it
};

std::string Stem(const std::string& fileName) {
    return fileName.substr(0, fileName.rfind('.'));
}

// The extended-length form, with which the system's file functions take any length.
std::wstring Extended(const std::string& fullPath) {
    return L"\\\\?\\" + WidePath(fullPath);
}

// Every folder on the way, from the outermost.
void MakeFolders(const std::string& base, const std::string& relative) {
    std::string path = base;
    std::size_t start = 0;
    while (start < relative.size()) {
        const std::size_t end = relative.find('\\', start);
        path += relative.substr(start, end - start) + "\\";
        CreateDirectoryW(Extended(path).c_str(), nullptr);
        start = end == std::string::npos ? relative.size() : end + 1;
    }
}

void RemoveFolders(const std::string& base, std::string relative) {
    for (;;) {
        RemoveDirectoryW(Extended(base + relative).c_str());
        const std::size_t slash = relative.rfind('\\');
        if (slash == std::string::npos) {
            return;
        }
        relative.resize(slash);
    }
}

void PlayIn(const std::string& runFolder, const PlaceCase& place) {
    const std::string current = runFolder + place.current + "\\";
    const std::string game = current + place.game + "\\";
    const std::string plugin = game + place.module;
    const std::string settings = game + Stem(place.module) + ".ini";
    const std::string log = current + Stem(place.module) + ".log";
    const std::string prefix = std::string(place.what) + ": ";
    MakeFolders(runFolder, place.current + "\\" + place.game);
    Check(CopyFileW(WidePath(GameFile("HeliCrew.asi")).c_str(), Extended(plugin).c_str(), 0) != 0 &&
              CopyFileW(WidePath(GameFile("HeliCrew.ini")).c_str(), Extended(settings).c_str(), 0) != 0,
          prefix + "the plugin and its settings are copied there", plugin);
    Check(SetCurrentDirectoryW(WidePath(current).c_str()) != 0, prefix + "the current directory is set",
          current);

    ResetWorld();
    SimHostReset();
    if (!LoadPluginFrom(plugin)) {
        Check(false, prefix + "the plugin loads from there");
    } else {
        CheckEqualText(ModulePath(Game.plugin), plugin, prefix + "the system has the plugin's whole path");
        Check(StartScript(), prefix + "the script starts");
        RunFrames(5);
        CheckHeliCrewLog(ReadWholeFile(log), settings, prefix + "the log in the current directory");
        Check(StopGame(), prefix + "the plugin unloads");
    }

    SetCurrentDirectoryW(WidePath(runFolder).c_str());
    DeleteFileW(Extended(log).c_str());
    DeleteFileW(Extended(plugin).c_str());
    DeleteFileW(Extended(settings).c_str());
    RemoveFolders(runFolder, place.current + "\\" + place.game);
}

} // namespace

void RunPathsScenario() {
    const std::string runFolder = CurrentFolder();
    if (!ConnectScriptHook()) {
        Check(false, "the stand-in script hook loads");
        return;
    }
    const std::string step(70, 'd');
    const std::string deep = step + "\\" + step + "\\" + step + "\\" + step;
    const PlaceCase places[] = {
        {"a game folder in Cyrillic", "Игры", "Вертолётный экипаж", "HeliCrew.asi"},
        {"a game folder in Chinese, the plugin named in Cyrillic", "游戏", "直升机机组", "Экипаж.asi"},
        {"a game folder past 260 characters", "long", deep, "HeliCrew.asi"},
    };
    Check(runFolder.size() + 5 + deep.size() + 13 > 260, "the long game folder's path is longer than 260");
    for (const PlaceCase& place : places) {
        PlayIn(runFolder, place);
    }
}
