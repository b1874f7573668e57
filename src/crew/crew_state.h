// The state the frame ticks share: the AI-piloted helicopter and the on-screen messages.
// Static module data, zero at load.
#pragma once

#include <cstdint>

#include "host/native_invoker.h"
#include "probes/vehicle_weapon_list.h"

struct ActiveHeliRecord {
    Vehicle helicopter;                 // the active helicopter; 0 = none
    Ped pilot;                          // the AI pilot; outlives a landing, reused while alive
    std::uint32_t currentVehicleWeapon; // the pilot's current vehicle weapon
    VehicleWeaponList weaponList;       // the helicopter's weapons, in slot order
};

struct MessageStateRecord {
    std::uint64_t lastPromptTick; // tick count when the periodic prompt last ran
    std::int32_t notificationId;  // the feed item last posted; 0 = none yet
    bool unsupportedNoticeShown;  // this start has told the player the game version is not supported
};

extern ActiveHeliRecord ActiveHeli;
extern MessageStateRecord MessageState;

// Every control query asks pad 0.
inline constexpr std::int32_t ControlPad = 0;
inline constexpr std::int32_t DriverSeat = -1;
inline constexpr std::int32_t FrontPassengerSeat = 0;

// The first entry of ActiveHeli.weaponList with that weapon, or null.
const VehicleWeaponEntry* FindVehicleWeapon(std::uint32_t weaponHash);

// Whether the vehicle is a helicopter by its model; false for 0.
bool IsHelicopter(Vehicle vehicle);

// The active helicopter's mission, with the plugin's fixed speed 100, radius 20, heading -1 (the
// pilot's choice), maximum height 20 and slow-down distance -1; the aircraft is ActiveHeli.helicopter as it
// is at the call. pilot 0 means the ped of the open task sequence.
void IssueHeliMission(Ped pilot, Ped targetPed, Vector3 destination, std::int32_t missionType,
                      std::int32_t minimumHeight, std::int32_t behaviourFlags);

// Mission of a helicopter that stays with the player: around the player's position.
void IssueStayWithPlayerMission(Ped playerPed);
