#include "crew/crew_state.h"

#include "host/commands.h"
#include "test_seams.h"

ActiveHeliRecord ActiveHeli;
MessageStateRecord MessageState;

namespace {
constexpr float MissionSpeed = 100.0f;
constexpr float MissionRadius = 20.0f;
// Any heading of 0 or more holds the nose on that compass heading whichever way the helicopter
// flies; -1 leaves it to the pilot.
constexpr float MissionHeading = -1.0f;
constexpr std::int32_t MissionMaximumHeight = 20;
constexpr float MissionSlowDownDistance = -1.0f;

constexpr std::int32_t StayWithPlayerMission = 10;
constexpr std::int32_t StayWithPlayerMinimumHeight = 20;
} // namespace

void IssueHeliMission(Ped pilot, Ped targetPed, Vector3 destination, std::int32_t missionType,
                      std::int32_t minimumHeight, std::int32_t behaviourFlags) {
    TASK_HELI_MISSION(pilot, ActiveHeli.helicopter, 0, targetPed, destination.x, destination.y, destination.z,
                      missionType, MissionSpeed, MissionRadius, MissionHeading, MissionMaximumHeight,
                      minimumHeight, MissionSlowDownDistance, behaviourFlags);
}

// The position is read once, at the call; the player's ped goes along as the mission's target.
void IssueStayWithPlayerMission(Ped playerPed) {
    const Vector3 position = GET_ENTITY_COORDS(playerPed, true);
    IssueHeliMission(ActiveHeli.pilot, playerPed, position, StayWithPlayerMission,
                     StayWithPlayerMinimumHeight, 0);
}

// The result points into the shared list, so it must not be kept once that list is replaced.
const VehicleWeaponEntry* FindVehicleWeapon(std::uint32_t weaponHash) {
    for (const VehicleWeaponEntry& entry : ActiveHeli.weaponList) {
        if (entry.weaponHash == weaponHash) {
            return &entry;
        }
    }
    return nullptr;
}

bool IsHelicopter(Vehicle vehicle) {
    return vehicle != 0 && IS_THIS_MODEL_A_HELI(GET_ENTITY_MODEL(vehicle));
}

// Forgets the handles only; no entity is deleted here.
void ResetCrewState() {
    ActiveHeli = ActiveHeliRecord{};
    MessageState = MessageStateRecord{};
}
