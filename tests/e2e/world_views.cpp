/*
 * Answers each question by reading the simulated world afresh, holding no state of its own. The
 * checks build on each other: DeploymentHasEnded needs PlayerIsDown, which needs
 * StandsOnTheGround.
 */
#include "world_views.h"

#include "world.h"

std::int32_t CreatedPilot() {
    for (const auto& [handle, ped] : World.peds) {
        if (ped.label == "pilot") {
            return handle;
        }
    }
    return 0;
}

bool StandsOnTheGround(std::int32_t ped) {
    const SimPed* found = WorldFindPed(ped);
    return found != nullptr && found->rappellingFrom == 0 && found->vehicle == 0;
}

bool PlayerIsDown() {
    // The count keeps a player who stands on the ground without ever having rappelled from
    // passing.
    return WorldPlayer().rappelCount > 0 && StandsOnTheGround(World.playerPed);
}

bool DeploymentHasEnded() {
    if (!PlayerIsDown()) {
        return false;
    }
    for (const auto& [handle, ped] : World.peds) {
        // Only the latest mission counts, and back() needs the list to be non-empty.
        if (!ped.missions.empty() && ped.missions.back().missionType == 10 &&
            ped.missions.back().targetPed == World.playerPed) {
            return true;
        }
    }
    return false;
}

bool KeepsHeliOverPlayer(std::int32_t pilot, std::int32_t heli) {
    const SimPed* found = WorldFindPed(pilot);
    return found != nullptr && !found->missions.empty() && found->missions.back().aircraft == heli &&
           found->missions.back().missionType == 10;
}

bool HasLanded(std::int32_t vehicle) {
    const SimVehicle* found = WorldFindVehicle(vehicle);
    // Compared exactly: a vehicle hovering even slightly above the ground has not landed.
    return found != nullptr && found->heightAboveGround == 0.0f;
}
