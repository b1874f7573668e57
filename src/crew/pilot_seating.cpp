#include "crew/pilot_seating.h"

#include "crew/crew_state.h"
#include "crew/entity_removal.h"
#include "crew/missing_parts.h"
#include "crew/seats.h"
#include "host/commands.h"
#include "host/script_hook.h"
#include "probes/vehicle_weapon_list.h"
#include "probes/weapon_info_registry.h"

namespace {

constexpr std::uint32_t ModelPollMs = 5;
constexpr int ModelPollLimit = 40;
constexpr const char* PilotModelName = "s_m_y_pilot_01";
constexpr std::int32_t PilotPedType = 29;

bool IsLiving(Ped ped) {
    return ped != 0 && !IS_PED_DEAD_OR_DYING(ped, true);
}

// The host may remove a pilot it does not count as the script's between two deployments: its
// handle then names nothing, or someone else by now, and nothing more may be asked of it.
void ForgetRemovedPilot() {
    if (ActiveHeli.pilot != 0 && !DOES_ENTITY_EXIST(ActiveHeli.pilot)) {
        ActiveHeli.pilot = 0;
    }
}

// Someone other than the player and the kept pilot at the controls would be thrown out by any
// pilot moved or created there. Alive, they fly on where they sit and the kept pilot, wherever
// it stands, is kept no longer; dead, they make room. Returns true when the driver is the pilot.
bool TakeOverDriver(Ped playerPed) {
    const Ped driver = SeatOccupant(ActiveHeli.helicopter, DriverSeat);
    if (driver == 0 || driver == playerPed || driver == ActiveHeli.pilot) {
        return false;
    }
    if (IS_PED_DEAD_OR_DYING(driver, true)) {
        RemoveDeadPed(driver);
        return false;
    }
    ActiveHeli.pilot = driver;
    return true;
}

bool AdoptFrontPassenger(Ped playerPed) {
    const Ped occupant = SeatOccupant(ActiveHeli.helicopter, FrontPassengerSeat);
    if (occupant == playerPed || !IsLiving(occupant) ||
        !MoveIntoSeat(occupant, ActiveHeli.helicopter, DriverSeat)) {
        return false;
    }
    ActiveHeli.pilot = occupant;
    return true;
}

// Waits a bounded time for the pilot model; the pilot is created whether or not it arrived.
void LoadPilotModel(Hash model) {
    if (HAS_MODEL_LOADED(model)) {
        return;
    }
    REQUEST_MODEL(model);
    for (int waits = 0; !HAS_MODEL_LOADED(model) && waits < ModelPollLimit; ++waits) {
        scriptWait(ModelPollMs);
    }
}

// The model's wait lets the host run frames: the seat is asked about again after it.
PilotChoice CreatePilot() {
    const Hash model = GET_HASH_KEY(PilotModelName);
    LoadPilotModel(model);
    if (IS_VEHICLE_SEAT_FREE(ActiveHeli.helicopter, DriverSeat, false)) {
        ActiveHeli.pilot =
            CREATE_PED_INSIDE_VEHICLE(ActiveHeli.helicopter, PilotPedType, model, DriverSeat, true, true);
    }
    return PilotChoice{PilotOrigin::Created, model, ActiveHeli.pilot != 0};
}

Hash FiringPatternFor(Hash weapon) {
    const VehicleWeaponEntry* entry = FindVehicleWeapon(weapon);
    return entry != nullptr ? entry->firingPatternHash : CannonFiringPattern;
}

void ArmPilot() {
    if (!DOES_VEHICLE_HAVE_WEAPONS(ActiveHeli.helicopter)) {
        ActiveHeli.weaponList = VehicleWeaponList{};
        ActiveHeli.currentVehicleWeapon = 0;
        return;
    }
    if (IsWeaponInfoRegistryEmpty()) {
        FillWeaponInfoRegistryLogged();
    }
    ActiveHeli.weaponList = BuildVehicleWeaponListLogged(ActiveHeli.helicopter);
    // The host writes nothing for a pilot with no weapon selected; none is then selected here either.
    ActiveHeli.currentVehicleWeapon = 0;
    GET_CURRENT_PED_VEHICLE_WEAPON(ActiveHeli.pilot, &ActiveHeli.currentVehicleWeapon);
    SET_PED_FIRING_PATTERN(ActiveHeli.pilot, FiringPatternFor(ActiveHeli.currentVehicleWeapon));
}

} // namespace

PilotChoice SeatPilot(Ped playerPed) {
    ForgetRemovedPilot();
    if (TakeOverDriver(playerPed)) {
        return PilotChoice{PilotOrigin::Adopted, 0, true};
    }
    if (IsLiving(ActiveHeli.pilot)) {
        const bool seated = MoveIntoSeat(ActiveHeli.pilot, ActiveHeli.helicopter, DriverSeat);
        return PilotChoice{PilotOrigin::Kept, 0, seated};
    }
    RemoveEntity(ActiveHeli.pilot);
    if (AdoptFrontPassenger(playerPed)) {
        return PilotChoice{PilotOrigin::Adopted, 0, true};
    }
    return CreatePilot();
}

void SetUpPilot(const PilotChoice& choice) {
    ArmPilot();
    if (choice.origin == PilotOrigin::Kept) {
        return;
    }
    SET_BLOCKING_OF_NON_TEMPORARY_EVENTS(ActiveHeli.pilot, true);
    ReleasePilotModel(choice);
}

void ReleasePilotModel(const PilotChoice& choice) {
    if (choice.origin == PilotOrigin::Created) {
        SET_MODEL_AS_NO_LONGER_NEEDED(choice.model);
    }
}
