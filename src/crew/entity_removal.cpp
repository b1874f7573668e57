/*
 * Claims an entity for the script before deleting it, and clears the shared pilot handle when the
 * pilot is removed.
 */
#include "crew/entity_removal.h"

#include "crew/crew_state.h"
#include "host/commands.h"

void RemoveEntity(Entity& handle) {
    if (handle == 0) {
        return;
    }
    SET_ENTITY_AS_MISSION_ENTITY(handle, true, true);
    DELETE_ENTITY(&handle);
}

void RemoveDeadPed(Ped ped) {
    if (ped == ActiveHeli.pilot) {
        RemoveEntity(ActiveHeli.pilot);
        return;
    }
    RemoveEntity(ped);
}
