// The rappel request and the deployment it starts.
#pragma once

#include "crew/tick_end.h"
#include "host/native_invoker.h"

// Runs while no helicopter is active and the player sits in a vehicle. Ends the tick at once
// only when the request was refused with a notification.
// Whoever sits where, the deployment moves and creates nobody into a seat someone else holds:
// a player riding in seat 1 or further back goes down in turn with the passengers; the
// helicopter's own living driver stays at the controls as the pilot, a dead one is removed;
// with one passenger seat a dead front passenger is removed, while someone alive there leaves
// the player no seat to rappel from, as does a helicopter without a passenger seat: such a
// request is not taken (silently, nothing changed, the tick going on to its prompt). The one
// exception: a dead passenger sent from seat 3 or further back stays in its rope seat, and the
// next ped moved there throws it out.
TickEnd HandleRappelRequest(Ped playerPed, Vehicle vehicle);
