#include "crew/rappel_deployment.h"

#include <vector>

#include "config/key_bindings.h"
#include "crew/crew_state.h"
#include "crew/messages.h"
#include "host/commands.h"
#include "host/script_hook.h"
#include "probes/rappel_permission.h"
#include "probes/vehicle_weapon_list.h"
#include "probes/weapon_info_registry.h"

namespace {

constexpr float LowestHeight = 5.0f;   // excluded
constexpr float HighestHeight = 15.0f; // excluded
constexpr float HighestSpeed = 5.0f;   // included

constexpr std::uint32_t PairPauseMs = 300;
constexpr std::uint32_t RappelPollMs = 500;
constexpr std::uint32_t ModelPollMs = 5;
constexpr int ModelPollLimit = 40;

constexpr const char* PilotModelName = "s_m_y_pilot_01";
constexpr std::int32_t PilotPedType = 29;
constexpr float RappelArgument = 1.0f;
constexpr std::int32_t SideDoor = 2;
constexpr std::int32_t OtherSideDoor = 3;

using RappelList = std::vector<Ped>;

bool IsRappelRequested(Vehicle vehicle) {
    if (!IS_CONTROL_JUST_RELEASED(ControlPad, KeyBindings.rappelControl) || !IsHelicopter(vehicle)) {
        return false;
    }
    ForceRappelPermission(vehicle);
    return DOES_VEHICLE_ALLOW_RAPPEL(vehicle);
}

// The refusal text for a helicopter out of the rappel envelope, or null when it is inside.
// Written so that a height or speed the host reports as not-a-number is refused too.
const char* RefusalFor(Vehicle vehicle) {
    const float height = GET_ENTITY_HEIGHT_ABOVE_GROUND(vehicle);
    if (!(height > LowestHeight)) {
        return "Cannot rappel, Pull Up";
    }
    if (!(height < HighestHeight)) {
        return "Cannot rappel, Descent";
    }
    if (!(GET_ENTITY_SPEED(vehicle) <= HighestSpeed)) {
        return "Cannot rappel, Slow Down";
    }
    return nullptr;
}

void WaitWhileAnyoneRappels() {
    while (IS_ANY_PED_RAPPELLING_FROM_HELI(ActiveHeli.helicopter)) {
        scriptWait(RappelPollMs);
    }
}

// Passengers from seat 1 on, in seat order. The player rides along and goes down last, on
// their own; an empty seat has no one to send. Dead passengers in the two rope seats would
// block them, so they are removed; further back they are sent like the living.
RappelList CollectPassengers(Ped playerPed, std::int32_t seatCount) {
    RappelList passengers;
    for (std::int32_t seat = 1; seat < seatCount; ++seat) {
        Ped ped = GET_PED_IN_VEHICLE_SEAT(ActiveHeli.helicopter, seat, false);
        if (ped == 0 || ped == playerPed) {
            continue;
        }
        const bool dead = IS_ENTITY_DEAD(ped, true);
        if (dead && seat <= 2) {
            DELETE_ENTITY(&ped);
            continue;
        }
        passengers.push_back(ped);
    }
    return passengers;
}

void OpenRappelDoors(std::int32_t seatCount) {
    if (seatCount > 1) {
        SET_VEHICLE_DOOR_OPEN(ActiveHeli.helicopter, SideDoor, false, false);
    }
    if (seatCount > 2) {
        SET_VEHICLE_DOOR_OPEN(ActiveHeli.helicopter, OtherSideDoor, false, false);
    }
}

// Two ropes, on seats 1 and 2: passengers go down in pairs, each pair waited out before the
// next is moved into those seats. A helicopter with a single rope seat sends them one by one.
void SendPassengersDown(const RappelList& passengers, std::int32_t seatCount) {
    const bool twoRopes = seatCount > 2;
    std::int32_t seat = 1;
    for (const Ped ped : passengers) {
        SET_PED_INTO_VEHICLE(ped, ActiveHeli.helicopter, seat);
        TASK_RAPPEL_FROM_HELI(ped, RappelArgument);
        if (!twoRopes || seat == 2) {
            scriptWait(PairPauseMs);
            WaitWhileAnyoneRappels();
        }
        if (twoRopes) {
            seat = seat == 1 ? 2 : 1;
        }
    }
}

bool IsLiving(Ped ped) {
    return ped != 0 && !IS_ENTITY_DEAD(ped, true);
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

struct PilotChoice {
    bool isNew;
    bool created;
    Hash model; // of a created pilot
};

// Puts a pilot at the controls: the kept one while it lives, else the living front passenger,
// else a new pilot ped. The player is never taken for the pilot.
PilotChoice SeatPilot(Ped playerPed) {
    if (IsLiving(ActiveHeli.pilot)) {
        SET_PED_INTO_VEHICLE(ActiveHeli.pilot, ActiveHeli.helicopter, DriverSeat);
        return PilotChoice{false, false, 0};
    }
    if (ActiveHeli.pilot != 0) {
        DELETE_ENTITY(&ActiveHeli.pilot);
    }
    const Ped occupant = GET_PED_IN_VEHICLE_SEAT(ActiveHeli.helicopter, FrontPassengerSeat, false);
    if (occupant != playerPed && IsLiving(occupant)) {
        ActiveHeli.pilot = occupant;
        SET_PED_INTO_VEHICLE(occupant, ActiveHeli.helicopter, DriverSeat);
        return PilotChoice{true, false, 0};
    }
    const Hash model = GET_HASH_KEY(PilotModelName);
    LoadPilotModel(model);
    ActiveHeli.pilot =
        CREATE_PED_INSIDE_VEHICLE(ActiveHeli.helicopter, PilotPedType, model, DriverSeat, true, true);
    return PilotChoice{true, true, model};
}

Hash FiringPatternFor(Hash weapon) {
    const VehicleWeaponEntry* entry = FindVehicleWeapon(weapon);
    return entry != nullptr ? entry->firingPatternHash : CannonFiringPattern;
}

// The weapon state always describes the helicopter now active, whoever flies it, so that
// weapon changes and the prompt never work from an earlier helicopter's list.
void ArmPilot() {
    if (!DOES_VEHICLE_HAVE_WEAPONS(ActiveHeli.helicopter)) {
        ActiveHeli.weaponList = VehicleWeaponList{};
        ActiveHeli.currentVehicleWeapon = 0;
        return;
    }
    if (IsWeaponInfoRegistryEmpty()) {
        FillWeaponInfoRegistry();
    }
    ActiveHeli.weaponList = BuildVehicleWeaponList(ActiveHeli.helicopter);
    GET_CURRENT_PED_VEHICLE_WEAPON(ActiveHeli.pilot, &ActiveHeli.currentVehicleWeapon);
    SET_PED_FIRING_PATTERN(ActiveHeli.pilot, FiringPatternFor(ActiveHeli.currentVehicleWeapon));
}

void SetUpNewPilot(const PilotChoice& choice) {
    SET_BLOCKING_OF_NON_TEMPORARY_EVENTS(ActiveHeli.pilot, true);
    if (choice.created) {
        SET_MODEL_AS_NO_LONGER_NEEDED(choice.model);
    }
}

void SendPlayerDown(Ped playerPed) {
    TASK_RAPPEL_FROM_HELI(playerPed, RappelArgument);
    WaitWhileAnyoneRappels();
}

void Deploy(Ped playerPed, Vehicle vehicle) {
    ActiveHeli.helicopter = vehicle;
    const std::int32_t seatCount = GET_VEHICLE_MAX_NUMBER_OF_PASSENGERS(ActiveHeli.helicopter);
    const RappelList passengers = CollectPassengers(playerPed, seatCount);
    OpenRappelDoors(seatCount);
    SendPassengersDown(passengers, seatCount);
    SET_PED_INTO_VEHICLE(playerPed, ActiveHeli.helicopter, seatCount > 1 ? 1 : FrontPassengerSeat);
    const PilotChoice choice = SeatPilot(playerPed);
    ArmPilot();
    if (choice.isNew) {
        SetUpNewPilot(choice);
    }
    SendPlayerDown(playerPed);
    IssueStayWithPlayerMission(playerPed);
}

} // namespace

bool HandleRappelRequest(Ped playerPed, Vehicle vehicle) {
    if (!IsRappelRequested(vehicle)) {
        return false;
    }
    if (const char* refusal = RefusalFor(vehicle)) {
        ShowNotification(refusal);
        return true;
    }
    Deploy(playerPed, vehicle);
    return false;
}
