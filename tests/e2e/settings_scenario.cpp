// The settings file beside the plugin, the log in the process's current directory.
#include <fstream>
#include <string>

#include "e2e_checks.h"
#include "game_session.h"
#include "log_file.h"
#include "scenarios.h"
#include "script_fiber.h"
#include "windows_api.h"

void RunSettingsScenario() {
    ResetWorld();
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

    if (!ConnectScriptHook() || !LoadPlugin()) {
        Check(false, "the game starts with the stand-in script hook and HeliCrew.asi loaded");
        return;
    }
    Check(ReadWholeFile(logHere).rfind("a stale log", 0) == 0, "loading alone writes no log");
    StartScript();
    RunFrames(5);
    CheckHeliCrewLog(ReadWholeFile(logHere), "while the game runs");
    Check(!FileExists(logInGame), "no HeliCrew.log appears in the game folder");

    StopGame();
    CheckHeliCrewLog(ReadWholeFile(logHere), "after the unload");
}
