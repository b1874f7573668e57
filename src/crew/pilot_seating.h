// Who flies the helicopter once the player lets go of it, and the set-up of that pilot.
#pragma once

#include "host/native_invoker.h"

// Where the pilot at the controls comes from.
enum class PilotOrigin {
    Kept,    // the living pilot of an earlier deployment
    Adopted, // someone aboard: the helicopter's own living driver, or the living front passenger
    Created, // a new pilot ped
};

struct PilotChoice {
    PilotOrigin origin;
    Hash model;         // of a created pilot, to be released whether or not it came; 0 for the others
    bool atTheControls; // false: nobody could be made to fly, the driver's seat left as it was
};

// Puts a pilot at the controls of the active helicopter and into ActiveHeli.pilot: the
// helicopter's own living driver where it sits, else the kept pilot while the host says it
// exists and lives, else the living front passenger, else a new pilot ped, created whether or
// not its model has come after a bounded wait. The player is never taken for the pilot, and
// nobody is moved or created into a driver's seat someone else holds. A kept pilot the host has
// removed is forgotten unasked; a dead one, or a dead driver, is removed. When no pilot can be
// had, ActiveHeli.pilot is left 0 (or the kept one, not at the controls) and atTheControls false.
PilotChoice SeatPilot(Ped playerPed);

// Sets up the pilot just seated for the active helicopter: its weapons, whoever flies (so that
// weapon changes and the prompt never work from an earlier helicopter's list), and for a new
// pilot its events and the release of its model.
void SetUpPilot(const PilotChoice& choice);

// The created pilot's model is no longer needed; nothing for the other choices.
void ReleasePilotModel(const PilotChoice& choice);
