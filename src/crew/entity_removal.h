// Removing the host's entities. The host deletes only what the script owns; anything else it
// merely lets go of, and the entity stays where it is: a helicopter in the air with nobody at
// the controls, a body in the seat the next ped is moved into.
#pragma once

#include "host/native_invoker.h"

// Takes the entity over for the script, then has the host delete it; the handle becomes 0. A
// handle of 0 names nothing and is left alone. Never to be given the player's ped.
void RemoveEntity(Entity& handle);

// Removes a dead ped found aboard. When it is the kept pilot, through ActiveHeli.pilot itself, so
// that no copy of the deleted handle is left to be asked about or deleted again.
void RemoveDeadPed(Ped ped);
