// The settings file beside the plugin, the log in the process's current directory.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_checks.h"
#include "game_session.h"
#include "scenarios.h"
#include "script_fiber.h"
#include "windows_api.h"
#include "world.h"

namespace {

// What tests/e2e/HeliCrew.ini binds, with the control names of the host's control table.
const char* const ExpectedBindingLines[] = {
    "rappel 73 INPUT_VEH_DUCK",
    "weapon change 99 INPUT_VEH_SELECT_NEXT_WEAPON",
    "land 51 INPUT_CONTEXT",
    "delete 47 INPUT_DETONATE",
};
constexpr char HeaderStart[] = "read controls from log ";

std::string ReadWholeFile(const std::string& path) {
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return text;
    }
    char block[4096];
    for (std::size_t got = std::fread(block, 1, sizeof block, file); got > 0;
         got = std::fread(block, 1, sizeof block, file)) {
        text.append(block, got);
    }
    std::fclose(file);
    return text;
}

bool FileExists(const std::string& path) {
    return std::ifstream(path, std::ios::binary).good();
}

// Splits on CR LF; a line end of anything else is left inside the line, where the checks of
// the line's text find it.
std::vector<std::string> CrLfLines(const std::string& text, bool& endsWithLineEnd) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    endsWithLineEnd = start == text.size();
    if (!endsWithLineEnd) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

bool OnlyCrLfLineEnds(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool crAlone = text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
        const bool lfAlone = text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
        if (crAlone || lfAlone) {
            return false;
        }
    }
    return true;
}

void CheckLog(const std::string& text, const char* when) {
    bool endsWithLineEnd = false;
    const std::vector<std::string> lines = CrLfLines(text, endsWithLineEnd);
    const std::string prefix = std::string(when) + ": ";
    CheckEqual(static_cast<std::int64_t>(lines.size()), 5, prefix + "HeliCrew.log holds five lines");
    Check(endsWithLineEnd, prefix + "the last line ends with CR LF too");
    const std::string header = lines.empty() ? "" : lines[0];
    Check(header.rfind(HeaderStart, 0) == 0 && header.size() > sizeof HeaderStart - 1,
          prefix + "line 1 is \"read controls from log \" and where to read them",
          "found \"" + header + "\"");
    for (std::size_t i = 0; i < 4; ++i) {
        CheckEqualText(i + 1 < lines.size() ? lines[i + 1] : "", ExpectedBindingLines[i],
                       prefix + "line " + std::to_string(i + 2) + " is \"" + ExpectedBindingLines[i] + "\"");
    }
    Check(OnlyCrLfLineEnds(text), prefix + "every line ends in CR LF, and no CR or LF stands alone");
}

} // namespace

void RunSettingsScenario() {
    WorldReset();
    const std::string logHere = CurrentFolder() + "HeliCrew.log";
    const std::string logInGame = GameFile("HeliCrew.log");
    Check(CurrentFolder() != GameFile(""), "the current directory is not the game folder", CurrentFolder());
    Check(FileExists(GameFile("HeliCrew.ini")), "HeliCrew.ini lies beside HeliCrew.asi");
    DeleteFileA(logInGame.c_str());
    {
        std::ofstream stale(logHere, std::ios::binary);
        stale << "a stale log from an earlier start\r\nwith more lines\r\nthan the plugin writes\r\n"
                 "1\r\n2\r\n3\r\n4\r\n";
    }

    if (!ConnectScriptHook() || !LoadPlugin() || !StartScript()) {
        Check(false, "the game starts with the stand-in script hook and HeliCrew.asi loaded");
        return;
    }
    Check(ReadWholeFile(logHere).rfind("a stale log", 0) == 0, "loading alone writes no log");
    RunFrames(5);
    CheckLog(ReadWholeFile(logHere), "while the game runs");
    Check(!FileExists(logInGame), "no HeliCrew.log appears in the game folder");

    UnloadPlugin();
    StopScript();
    CheckLog(ReadWholeFile(logHere), "after the unload");
}
