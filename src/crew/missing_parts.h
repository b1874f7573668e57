// The readers of the game's memory as the crew calls them. What a reader stops at because this
// game lacks a part of what it reads (a code pattern not found, or what was found failing its
// checks) goes into the log, once per part and start (the lines: config/missing_parts_log.h); and the first
// rappel of a start that the game refuses while the rappel permission lacked such a part tells the player,
// once, that this game version is not supported. Otherwise as silent toward their callers as the readers.
#pragma once

#include "host/native_invoker.h"
#include "probes/vehicle_weapon_list.h"

// Sets the helicopter's rappel permission in host memory, then asks the host whether it allows
// rappelling from the helicopter, and answers that. A refusal while the permission could not be
// set for want of a part of the game posts "HeliCrew does not support this game version (see
// HeliCrew.log)", at the first such refusal of a start only.
bool AskRappelPermission(Vehicle vehicle);

// FillWeaponInfoRegistry and BuildVehicleWeaponList, each logging a part of the game it found
// missing.
void FillWeaponInfoRegistryLogged();
VehicleWeaponList BuildVehicleWeaponListLogged(Vehicle helicopter);

// A new start of the script: its first refusal for want of a part of the game shows the notice
// again. The script entry calls it as it starts.
void StartGameSupport();
