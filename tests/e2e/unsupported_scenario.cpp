// A game version whose code has changed where the plugin reads it: before the plugin first
// searches this executable's image, the last byte of the rappel permission pattern and of the
// weapon-info table pattern are altered, as a near miss of the filler has them. The real plugin
// must name each missing part once in its log, tell the player once, at the first rappel that the
// game then refuses, and say nothing more at later requests; a helicopter that allows rappelling
// by itself still serves, its weapons all taken for rockets.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "e2e_checks.h"
#include "game_session.h"
#include "game_settings.h"
#include "host_image.h"
#include "log_file.h"
#include "probed_gunship.h"
#include "scenarios.h"
#include "script_fiber.h"
#include "windows_api.h"
#include "world.h"
#include "world_views.h"

namespace {

constexpr char Notice[] = "HeliCrew does not support this game version (see HeliCrew.log)";

struct UnsupportedScene {
    std::int32_t transport = 0; // does not allow rappelling by itself
    std::int32_t gunship = 0;   // allows it by itself; a cannon and rockets
};

UnsupportedScene Scene;

// Rewrites one byte of this executable's code, where the stand-in image lies.
bool AlterCodeByte(const std::uint8_t* at, std::uint8_t value) {
    auto* const byte = const_cast<std::uint8_t*>(at);
    std::uint32_t old = 0;
    if (VirtualProtect(byte, 1, WinPageExecuteReadWrite, &old) == 0) {
        return false;
    }
    *byte = value;
    return VirtualProtect(byte, 1, old, &old) != 0;
}

void CheckLog(const std::vector<std::string>& expected, const std::string& when) {
    const std::string log = ReadWholeFile(CurrentFolder() + "HeliCrew.log");
    const std::string start = ExpectedHeliCrewLog(GameFile("HeliCrew.ini"));
    CheckEqualText(log.substr(0, start.size()), start, when + ": the log begins with the start's lines");
    const std::vector<std::string> lines = LogLines(log.substr(std::min(start.size(), log.size())));
    Check(lines == expected,
          when + ": after them the log names each missing part once: " + QuotedList(expected),
          "found " + QuotedList(lines));
}

void BuildScene() {
    const ProbedGunship gunship = BuildProbedGunship();
    Scene.gunship = gunship.heli;
    WorldSetRappelPermission(Scene.gunship, true);
    Scene.transport = WorldCreateVehicle("sim_heli_transport", SimVector{300.0f, 200.0f, 60.0f}, 10.0f);
    // The player starts in the transport; the release of the rappel control that the gunship's
    // scene schedules is the first request.
    WorldSeatPed(World.playerPed, Scene.transport, WorldDriverSeat);
}

void RequestTwiceInTheTransport() {
    WorldReleaseControl(RappelBinding.control, World.timeMs + 500);
    RunFrames(60);
    Check(WorldSeatOccupant(Scene.transport, WorldDriverSeat) == World.playerPed,
          "the game refused the rappels in the transport: the player still flies it");
    Check(WorldFeedTexts() == std::vector<std::string>{Notice},
          "the first refusal told the player once that this game version is not supported",
          "shown " + QuotedList(WorldFeedTexts()));
    CheckLog(
        {"not found in this game: rappel permission; only helicopters that allow rappelling by themselves "
         "can be used"},
        "after the refused requests");
}

void DeployFromTheGunship() {
    WorldSeatPed(World.playerPed, Scene.gunship, WorldDriverSeat);
    WorldReleaseControl(RappelBinding.control, World.timeMs + 100);
    Check(RunFramesUntil(DeploymentHasEnded, 2000),
          "the gunship, which allows rappelling by itself, still served");
    ChangeWeapons(3);
    Check(
        WorldFeedTexts() ==
            std::vector<std::string>{Notice, "Rockets Selected", "Rockets Selected", "Rockets Selected"},
        "without the weapon-info table, the weapon changes to rockets, homing rockets and back to the cannon "
        "were all announced as rockets",
        "shown " + QuotedList(WorldFeedTexts()));
}

void RequestAgainInTheTransport() {
    WorldReleaseControl(LandBinding.control, World.timeMs + 100);
    RunFrames(60);
    WorldSeatPed(World.playerPed, Scene.transport, WorldDriverSeat);
    WorldReleaseControl(RappelBinding.control, World.timeMs + 100);
    RunFrames(30);
    Check(WorldSeatOccupant(Scene.transport, WorldDriverSeat) == World.playerPed,
          "the game refused the later rappel in the transport too");
    CheckEqual(static_cast<std::int64_t>(WorldFeedTexts().size()), 4,
               "the later refusal showed no notice again");
}

} // namespace

void RunUnsupportedScenario() {
    ResetWorld();
    BuildScene();
    const bool altered = AlterCodeByte(HostImageRappelPermissionPattern + 13, 0x0E) &&
                         AlterCodeByte(HostImageWeaponInfoTablePattern + 22, 0x12);
    Check(altered,
          "the rappel permission and weapon-info table patterns are altered in this executable's code");
    if (!StartGame()) {
        Check(false, "the game starts with the stand-in script hook and HeliCrew.asi loaded");
        return;
    }
    RequestTwiceInTheTransport();
    DeployFromTheGunship();
    RequestAgainInTheTransport();
    const std::vector<std::string> missing = {"not found in this game: rappel permission; only helicopters "
                                              "that allow rappelling by themselves can be used",
                                              "not found in this game: weapon-info table; cannons cannot be "
                                              "told from rockets: every helicopter weapon is "
                                              "announced and fired as rockets"};
    CheckLog(missing, "at the end");
    CheckNoProtocolBreach();
    CheckNoWorldMisuse();
    Check(StopGame(), "the game unloads the plugin without a crash");
    PrintHeliCrewLog("the log of a start on a game without those two patterns",
                     ReadWholeFile(CurrentFolder() + "HeliCrew.log"));
}
