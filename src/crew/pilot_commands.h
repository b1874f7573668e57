// The player's commands to the active helicopter: attack, weapon change, land, delete.
#pragma once

#include "host/native_invoker.h"

// Runs while a helicopter is active; at most one command per tick. Returns true only when a
// weapon change found no weapons, so that the tick ends at once.
bool HandlePilotCommands(Ped playerPed);
