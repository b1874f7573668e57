// The rappel request and the deployment it starts.
#pragma once

#include "host/native_invoker.h"

// Runs while no helicopter is active and the player sits in a vehicle. Returns true only when
// the request was refused with a notification, so that the tick ends at once.
bool HandleRappelRequest(Ped playerPed, Vehicle vehicle);
