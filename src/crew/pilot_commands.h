// The player's commands to the active helicopter: attack, weapon change, land, delete.
#pragma once

#include "crew/tick.h"
#include "host/native_invoker.h"

// Runs while a helicopter is active; at most one command per tick. Ends the tick at once only
// when a weapon change found no weapons.
TickEnd HandlePilotCommands(Ped playerPed);
