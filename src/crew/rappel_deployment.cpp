#include "crew/rappel_deployment.h"

#include "config/key_bindings.h"
#include "crew/crew_state.h"
#include "crew/entity_removal.h"
#include "crew/messages.h"
#include "crew/missing_parts.h"
#include "host/commands.h"
#include "host/script_hook.h"
#include "probes/bounded_list.h"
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

// The passenger seats looked at. The count is the host's answer, which can be anything, and
// every seat costs host commands in the same frame: a count in the billions would stall the
// game. Seats past a vehicle's real ones hold no one, so the bound only has to lie above any
// vehicle the host has (they seat a few dozen at most) while keeping a frame's seat questions
// few: seats 1 to 63, at most 126 commands.
constexpr std::int32_t RappelSeatLimit = 64;
// In place, so that a deployment asks for no memory.
using RappelList = BoundedList<Ped, RappelSeatLimit - 1>;

// A release of the rappel control in a helicopter sets the helicopter's rappel permission in
// host memory, then asks the host whether it allows rappelling. True: the request stands.
bool ForcePermissionIfRequested(Vehicle vehicle) {
    if (!IS_CONTROL_JUST_RELEASED(ControlPad, KeyBindings.rappelControl) || !IsHelicopter(vehicle)) {
        return false;
    }
    return AskRappelPermission(vehicle);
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

// A rappel order only gives the ped its task: the host starts the rope at its next frame, and
// until then the ped keeps its seat. Whoever is moved into a rope seat must wait for this.
void WaitOutTheRopes() {
    scriptWait(PairPauseMs);
    WaitWhileAnyoneRappels();
}

// Passengers from seat 1 on, in seat order; an empty seat has no one to send. A player riding
// in one of these seats goes down in turn with the others, so that no one is ever moved into
// the seat the player still holds. Dead passengers in the two rope seats would block them, so
// they are removed; further back they stay where they sit, in no one's way. The player's own
// ped is never removed.
RappelList CollectPassengers(Ped playerPed, std::int32_t seatCount) {
    RappelList passengers;
    for (std::int32_t seat = 1; seat < seatCount && seat < RappelSeatLimit; ++seat) {
        const Ped ped = GET_PED_IN_VEHICLE_SEAT(ActiveHeli.helicopter, seat, false);
        if (ped == 0) {
            continue;
        }
        if (ped != playerPed && IS_PED_DEAD_OR_DYING(ped, true)) {
            if (seat <= 2) {
                RemoveDeadPed(ped);
            }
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
// An unpaired last passenger is waited out like a pair when the player is to take seat 1 next.
void SendPassengersDown(const RappelList& passengers, std::int32_t seatCount, bool playerFollows) {
    const bool twoRopes = seatCount > 2;
    std::int32_t seat = 1;
    for (const Ped ped : passengers) {
        SET_PED_INTO_VEHICLE(ped, ActiveHeli.helicopter, seat);
        TASK_RAPPEL_FROM_HELI(ped, RappelArgument);
        if (!twoRopes || seat == 2) {
            WaitOutTheRopes();
        }
        if (twoRopes) {
            seat = seat == 1 ? 2 : 1;
        }
    }
    const bool seatOneStillHeld = seat == 2;
    if (seatOneStillHeld && playerFollows) {
        WaitOutTheRopes();
    }
}

bool IsLiving(Ped ped) {
    return ped != 0 && !IS_PED_DEAD_OR_DYING(ped, true);
}

bool Holds(const RappelList& passengers, Ped ped) {
    for (const Ped passenger : passengers) {
        if (passenger == ped) {
            return true;
        }
    }
    return false;
}

struct PlayerSeatCheck {
    bool free;        // false: the player has no seat to rappel from
    Ped deadOccupant; // to be removed before the player takes the seat; 0 none
};

// With more than one passenger seat the player rappels from seat 1, which the passengers free.
// With one, the player rappels from the front seat, and moving them there would throw out
// whoever sits in it; a helicopter without a passenger seat has no seat for the player at all.
PlayerSeatCheck CheckPlayerSeat(Ped playerPed, Vehicle vehicle, std::int32_t seatCount) {
    if (seatCount > 1) {
        return PlayerSeatCheck{true, 0};
    }
    if (seatCount < 1) {
        return PlayerSeatCheck{false, 0};
    }
    const Ped occupant = GET_PED_IN_VEHICLE_SEAT(vehicle, FrontPassengerSeat, false);
    if (occupant == 0 || occupant == playerPed) {
        return PlayerSeatCheck{true, 0};
    }
    if (IS_PED_DEAD_OR_DYING(occupant, true)) {
        return PlayerSeatCheck{true, occupant};
    }
    return PlayerSeatCheck{false, 0};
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

// Where the pilot at the controls comes from.
enum class PilotOrigin {
    Kept,    // the living pilot of an earlier deployment
    Adopted, // someone aboard: the helicopter's own living driver, or the living front passenger
    Created, // a new pilot ped
};

struct PilotChoice {
    PilotOrigin origin;
    Hash model; // of a created pilot; 0 for the others
};

// Someone other than the player and the kept pilot at the controls would be thrown out by any
// pilot moved or created there. Alive, they fly on where they sit and the kept pilot, wherever
// it stands, is kept no longer; dead, they make room. Returns true when the driver is the pilot.
bool TakeOverDriver(Ped playerPed) {
    Ped driver = GET_PED_IN_VEHICLE_SEAT(ActiveHeli.helicopter, DriverSeat, false);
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

// Puts a pilot at the controls: the helicopter's own living driver, else the kept one while it
// lives, else the living front passenger, else a new pilot ped. The player is never taken for
// the pilot. A pilot that cannot be created leaves ActiveHeli.pilot 0 and the seat free.
PilotChoice SeatPilot(Ped playerPed) {
    if (TakeOverDriver(playerPed)) {
        return PilotChoice{PilotOrigin::Adopted, 0};
    }
    if (IsLiving(ActiveHeli.pilot)) {
        SET_PED_INTO_VEHICLE(ActiveHeli.pilot, ActiveHeli.helicopter, DriverSeat);
        return PilotChoice{PilotOrigin::Kept, 0};
    }
    RemoveEntity(ActiveHeli.pilot);
    const Ped occupant = GET_PED_IN_VEHICLE_SEAT(ActiveHeli.helicopter, FrontPassengerSeat, false);
    if (occupant != playerPed && IsLiving(occupant)) {
        ActiveHeli.pilot = occupant;
        SET_PED_INTO_VEHICLE(occupant, ActiveHeli.helicopter, DriverSeat);
        return PilotChoice{PilotOrigin::Adopted, 0};
    }
    const Hash model = GET_HASH_KEY(PilotModelName);
    LoadPilotModel(model);
    ActiveHeli.pilot =
        CREATE_PED_INSIDE_VEHICLE(ActiveHeli.helicopter, PilotPedType, model, DriverSeat, true, true);
    return PilotChoice{PilotOrigin::Created, model};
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
        FillWeaponInfoRegistryLogged();
    }
    ActiveHeli.weaponList = BuildVehicleWeaponListLogged(ActiveHeli.helicopter);
    // The host writes nothing for a pilot with no weapon selected; none is then selected here either.
    ActiveHeli.currentVehicleWeapon = 0;
    GET_CURRENT_PED_VEHICLE_WEAPON(ActiveHeli.pilot, &ActiveHeli.currentVehicleWeapon);
    SET_PED_FIRING_PATTERN(ActiveHeli.pilot, FiringPatternFor(ActiveHeli.currentVehicleWeapon));
}

void SetUpNewPilot(const PilotChoice& choice) {
    SET_BLOCKING_OF_NON_TEMPORARY_EVENTS(ActiveHeli.pilot, true);
    if (choice.origin == PilotOrigin::Created) {
        SET_MODEL_AS_NO_LONGER_NEEDED(choice.model);
    }
}

// The player who sat at the controls or in front takes a rope seat of their own, freed by the
// passengers or by removing a dead front passenger.
void SeatPlayerForRope(Ped playerPed, std::int32_t seatCount, Ped deadFrontPassenger) {
    if (deadFrontPassenger != 0) {
        RemoveDeadPed(deadFrontPassenger);
    }
    SET_PED_INTO_VEHICLE(playerPed, ActiveHeli.helicopter, seatCount > 1 ? 1 : FrontPassengerSeat);
}

// Nobody could be made to fly: the player, still aboard, takes the controls again rather than
// leave a helicopter in the air that no one flies, and the request stays open for the next
// tick. Whoever is down already stays down.
void CallOffWithoutPilot(Ped playerPed, bool playerAboard, Hash pilotModel) {
    if (playerAboard) {
        SET_PED_INTO_VEHICLE(playerPed, ActiveHeli.helicopter, DriverSeat);
    }
    SET_MODEL_AS_NO_LONGER_NEEDED(pilotModel);
    ActiveHeli.helicopter = 0;
}

void Deploy(Ped playerPed, Vehicle vehicle, std::int32_t seatCount, Ped deadFrontPassenger) {
    ActiveHeli.helicopter = vehicle;
    const RappelList passengers = CollectPassengers(playerPed, seatCount);
    const bool playerRodeBehind = Holds(passengers, playerPed);
    OpenRappelDoors(seatCount);
    SendPassengersDown(passengers, seatCount, !playerRodeBehind);
    if (!playerRodeBehind) {
        SeatPlayerForRope(playerPed, seatCount, deadFrontPassenger);
    }
    const PilotChoice choice = SeatPilot(playerPed);
    if (ActiveHeli.pilot == 0) {
        CallOffWithoutPilot(playerPed, !playerRodeBehind, choice.model);
        return;
    }
    ArmPilot();
    if (choice.origin != PilotOrigin::Kept) {
        SetUpNewPilot(choice);
    }
    if (!playerRodeBehind) {
        TASK_RAPPEL_FROM_HELI(playerPed, RappelArgument);
    }
    WaitWhileAnyoneRappels();
    IssueStayWithPlayerMission(playerPed);
}

} // namespace

TickEnd HandleRappelRequest(Ped playerPed, Vehicle vehicle) {
    if (!ForcePermissionIfRequested(vehicle)) {
        return TickEnd::AfterPrompt;
    }
    if (const char* refusal = RefusalFor(vehicle)) {
        ShowNotification(refusal);
        return TickEnd::Now;
    }
    const std::int32_t seatCount = GET_VEHICLE_MAX_NUMBER_OF_PASSENGERS(vehicle);
    const PlayerSeatCheck playerSeat = CheckPlayerSeat(playerPed, vehicle, seatCount);
    if (!playerSeat.free) {
        return TickEnd::AfterPrompt;
    }
    Deploy(playerPed, vehicle, seatCount, playerSeat.deadOccupant);
    return TickEnd::AfterPrompt;
}
