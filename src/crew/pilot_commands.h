// The player's commands to the active helicopter: attack, weapon change, land, delete.
#pragma once

#include "crew/tick.h"
#include "host/native_invoker.h"

// Runs while a helicopter is active, with the vehicle the player sits in (0 on foot); at most one
// command per tick. First asks the host whether the helicopter and its pilot still exist: if
// either is gone, the active state ends (both forgotten) and nothing more is asked of them. While
// the player sits in the active helicopter, only the rappel control is looked at (a release sends
// the player down, rappel_deployment.h); the four commands are for a player who has left it. Ends
// the tick at once only when a weapon change found no weapons, or that release was refused.
TickEnd HandlePilotCommands(Ped playerPed, Vehicle vehicle);
