// The rappel request and the deployment it starts.
#pragma once

#include "crew/tick.h"
#include "host/native_invoker.h"

// Runs while no helicopter is active and the player sits in a vehicle. Ends the tick at once
// only when the request was refused with a notification.
// Whoever sits where, the deployment moves and creates nobody into a seat someone else holds,
// nor into one whose occupant was ordered down in the same slice (the host starts a rope only
// at its next frame): a player riding in seat 1 or further back goes down in turn with the
// passengers; an unpaired last passenger is waited out before the player takes seat 1; the
// helicopter's own living driver stays at the controls as the pilot, a dead one is removed;
// dead passengers in the rope seats are removed, further back they stay where they sit; with
// one passenger seat a dead front passenger is removed, while someone alive there leaves the
// player no seat to rappel from, as does a helicopter without a passenger seat: such a request
// is not taken (silently, nothing changed, the tick going on to its prompt). Every entity it
// removes it takes over first, since the host deletes only what the script owns. When no pilot
// can be created, the player takes the controls again instead of going down, the helicopter
// does not become active, and the next tick handles the request anew.
TickEnd HandleRappelRequest(Ped playerPed, Vehicle vehicle);
