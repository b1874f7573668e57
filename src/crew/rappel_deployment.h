// The rappel request and the deployment it starts.
#pragma once

#include "crew/tick.h"
#include "host/native_invoker.h"

// Runs while no helicopter is active and the player sits in a vehicle. Ends the tick at once
// only when the request was refused with a notification.
//
// Every step acts on what the host says at that moment, never on what it said before a wait:
// - Seats are asked whether they are free before anyone is asked who holds them, and nobody is
//   moved or created into a seat the host has not just reported free (or holding that ped).
// - Passengers go down two at a time from seats 1 and 2 (one at a time with a single rope seat),
//   each one checked again right before it is moved: one no longer in the seat it was found in is
//   left alone; one that has died is removed from a rope seat and left where it sits further
//   back. A player riding in seat 1 or further back goes down in turn among them; at the controls
//   or in front, the player goes down last, from seat 1 (seat 0 with one passenger seat).
// - After every rappel order, the player's own included, the deployment waits until each seat
//   ordered down has been left (the host starts a rope late) and every rope is clear; an order
//   the host has not carried out 3 s on ends the deployment where it stands: nobody else is moved
//   or ordered down. Before the player has left the controls, that leaves the player flying and
//   no helicopter active; with a pilot already at the controls, the helicopter stays active with
//   it, and no mission is given while the player is still aboard.
// - The pilot: the helicopter's own living driver, else the kept pilot while the host says it
//   exists and lives, else the living front passenger, else a new pilot ped. Riding behind, the
//   player has the pilot seated before anyone goes down. When none can be had, nobody goes down
//   whose going would leave the helicopter with no one flying it: the player keeps or takes back
//   the controls, no helicopter becomes active, and the next release tries again.
// - The helicopter's own living driver stays at the controls as the pilot, a dead one is removed;
//   with one passenger seat a dead front passenger is removed, while someone alive there leaves
//   the player no seat to rappel from, as does a helicopter without a passenger seat: such a
//   request is not taken (silently, nothing changed, the tick going on to its prompt). Every
//   entity removed is taken over first, since the host deletes only what the script owns.
// - Once everyone is down, the pilot is given the mission to stay over the player.
TickEnd HandleRappelRequest(Ped playerPed, Vehicle vehicle);

// Runs while the player sits in the active helicopter (an order of theirs was not carried out):
// a release of the rappel control, inside the rappel envelope, sends the player down from a rope
// seat (the one they hold, else one the host reports free; none: nothing happens), waited out as
// in a deployment, then gives the pilot its mission over the player. Outside the envelope it is
// refused with the notification, which ends the tick at once.
TickEnd HandleRappelFromActiveHelicopter(Ped playerPed);

// Where a rappel request ended, for the tests to name.
enum class RappelOutcome {
    NotRequested,            // no release, not a helicopter, or the host refuses rappelling: silent
    Refused,                 // outside the envelope: the notification is shown, nothing else changes
    NoPlayerSeat,            // no seat for the player to rappel from: silent, nothing changed
    Deployed,                // everyone down, the pilot has its mission over the player
    StoppedBeforePlayerLeft, // an order not carried out while the player held the controls: the
                             // player flies on, nothing active
    StoppedWithPilot,        // an order not carried out with the pilot at the controls: active,
                             // and a mission only if the player is down
    NoPilot,                 // no pilot could be had: nothing active, the request stays open
};

namespace Stepwise {
// HandleRappelRequest, answering where the request ended.
RappelOutcome HandleRappelRequest(Ped playerPed, Vehicle vehicle);
} // namespace Stepwise
