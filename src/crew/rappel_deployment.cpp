#include "crew/rappel_deployment.h"

#include <optional>

#include "config/key_bindings.h"
#include "crew/crew_state.h"
#include "crew/entity_removal.h"
#include "crew/messages.h"
#include "crew/missing_parts.h"
#include "crew/pilot_seating.h"
#include "crew/ropes.h"
#include "crew/seats.h"
#include "host/commands.h"
#include "probes/bounded_list.h"

namespace {

constexpr float LowestHeight = 5.0f;   // excluded
constexpr float HighestHeight = 15.0f; // excluded
constexpr float HighestSpeed = 5.0f;   // included

constexpr std::int32_t SideDoor = 2;
constexpr std::int32_t OtherSideDoor = 3;
// Seats 1 and 2 have the ropes; a helicopter with a single passenger seat has its rope at seat 0.
constexpr std::int32_t FirstRopeSeat = 1;
constexpr std::int32_t LastRopeSeat = 2;

// A passenger to send down, and the seat it was found in.
struct Passenger {
    Ped ped;
    std::int32_t seat;
};
// In place, so that a deployment asks for no memory.
using PassengerList = BoundedList<Passenger, SeatQuestionLimit - 1>;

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

std::int32_t RopeCount(std::int32_t seatCount) {
    return seatCount > LastRopeSeat ? 2 : 1;
}

// The rope seat the player goes down from when not riding among the passengers.
std::int32_t PlayerRopeSeat(std::int32_t seatCount) {
    return seatCount > 1 ? FirstRopeSeat : FrontPassengerSeat;
}

// A dead passenger would block a rope seat, so it is removed there; further back it stays where
// it sits, in no one's way. Answers whether the ped is dead. The player's own ped is never taken
// for dead, and so never removed.
bool SetAsideIfDead(Ped ped, std::int32_t seat, Ped playerPed) {
    if (ped == playerPed || !IS_PED_DEAD_OR_DYING(ped, true)) {
        return false;
    }
    if (seat <= LastRopeSeat) {
        RemoveDeadPed(ped);
    }
    return true;
}

// Passengers from seat 1 on, in seat order; an empty seat has no one to send. A player riding in
// one of these seats goes down in turn with the others, so that no one is ever moved into the
// seat the player still holds.
PassengerList CollectPassengers(Ped playerPed, std::int32_t seatCount) {
    PassengerList passengers;
    for (std::int32_t seat = 1; seat < seatCount && seat < SeatQuestionLimit; ++seat) {
        const Ped ped = SeatOccupant(ActiveHeli.helicopter, seat);
        if (ped != 0 && !SetAsideIfDead(ped, seat, playerPed)) {
            passengers.push_back(Passenger{ped, seat});
        }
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

// Right before a passenger is moved: the host may have moved, removed or killed it meanwhile.
bool IsStillThere(const Passenger& passenger, Ped playerPed) {
    return SeatOccupant(ActiveHeli.helicopter, passenger.seat) == passenger.ped &&
           !SetAsideIfDead(passenger.ped, passenger.seat, playerPed);
}

// Two ropes, on seats 1 and 2: passengers go down in pairs, each pair waited out before the next
// is moved into those seats; a helicopter with a single rope seat sends them one by one. Answers
// false when the host did not carry out an order, or a rope seat was not free for the next one:
// nobody else is then sent.
bool SendPassengersDown(const PassengerList& passengers, Ped playerPed, std::int32_t seatCount) {
    const auto ropes = static_cast<std::size_t>(RopeCount(seatCount));
    RopeOrders orders;
    bool seated = true;
    for (const Passenger& passenger : passengers) {
        if (!IsStillThere(passenger, playerPed)) {
            continue;
        }
        const std::int32_t seat = FirstRopeSeat + static_cast<std::int32_t>(orders.size());
        seated = MoveIntoSeat(passenger.ped, ActiveHeli.helicopter, seat);
        if (!seated) {
            break;
        }
        OrderDown(passenger.ped);
        orders.push_back(RopeOrder{passenger.ped, seat});
        if (orders.size() == ropes) {
            if (!WaitOutRopes(orders)) {
                return false;
            }
            orders = RopeOrders{};
        }
    }
    const bool ordersCarriedOut = orders.empty() || WaitOutRopes(orders);
    return seated && ordersCarriedOut;
}

bool Holds(const PassengerList& passengers, Ped ped) {
    for (const Passenger& passenger : passengers) {
        if (passenger.ped == ped) {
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
    const Ped occupant = SeatOccupant(vehicle, FrontPassengerSeat);
    if (occupant == 0 || occupant == playerPed) {
        return PlayerSeatCheck{true, 0};
    }
    if (IS_PED_DEAD_OR_DYING(occupant, true)) {
        return PlayerSeatCheck{true, occupant};
    }
    return PlayerSeatCheck{false, 0};
}

// The player who sat at the controls or in front takes a rope seat of their own, freed by the
// passengers or by removing a dead front passenger. False: the seat is not free.
bool SeatPlayerForRope(Ped playerPed, std::int32_t seatCount, Ped deadFrontPassenger) {
    if (deadFrontPassenger != 0) {
        RemoveDeadPed(deadFrontPassenger);
    }
    return MoveIntoSeat(playerPed, ActiveHeli.helicopter, PlayerRopeSeat(seatCount));
}

// The player's own rope, waited out like the passengers'; the mission follows only once the
// player has left the helicopter.
RappelOutcome SendPlayerDown(Ped playerPed, std::int32_t seat) {
    OrderDown(playerPed);
    if (!WaitOutRopes(RopeOrders{RopeOrder{playerPed, seat}})) {
        return RappelOutcome::StoppedWithPilot;
    }
    IssueStayWithPlayerMission(playerPed);
    return RappelOutcome::Deployed;
}

RappelOutcome CallOff(RappelOutcome outcome) {
    ActiveHeli.helicopter = 0;
    return outcome;
}

// Nobody could be made to fly: the player, still aboard, takes the controls again rather than
// leave a helicopter in the air that no one flies, and the request stays open for the next
// tick. Whoever is down already stays down.
RappelOutcome TakeTheControlsBack(Ped playerPed, const PilotChoice& pilot) {
    MoveIntoSeat(playerPed, ActiveHeli.helicopter, DriverSeat);
    ReleasePilotModel(pilot);
    return CallOff(RappelOutcome::NoPilot);
}

// The player at the controls or in front: the passengers first, then the player hands the
// controls over and goes down last.
RappelOutcome DeployFromTheFront(Ped playerPed, const PassengerList& passengers, std::int32_t seatCount,
                                 Ped deadFrontPassenger) {
    if (!SendPassengersDown(passengers, playerPed, seatCount) ||
        !SeatPlayerForRope(playerPed, seatCount, deadFrontPassenger)) {
        return CallOff(RappelOutcome::StoppedBeforePlayerLeft);
    }
    const PilotChoice pilot = SeatPilot(playerPed);
    if (!pilot.atTheControls) {
        return TakeTheControlsBack(playerPed, pilot);
    }
    SetUpPilot(pilot);
    return SendPlayerDown(playerPed, PlayerRopeSeat(seatCount));
}

// The player riding behind goes down among the passengers, so the pilot takes the controls
// before anyone goes; without one, nobody goes.
RappelOutcome DeployFromBehind(Ped playerPed, const PassengerList& passengers, std::int32_t seatCount) {
    const PilotChoice pilot = SeatPilot(playerPed);
    if (!pilot.atTheControls) {
        ReleasePilotModel(pilot);
        return CallOff(RappelOutcome::NoPilot);
    }
    SetUpPilot(pilot);
    const bool everyoneWent = SendPassengersDown(passengers, playerPed, seatCount);
    if (GET_VEHICLE_PED_IS_IN(playerPed, false) == ActiveHeli.helicopter) {
        return RappelOutcome::StoppedWithPilot;
    }
    IssueStayWithPlayerMission(playerPed);
    return everyoneWent ? RappelOutcome::Deployed : RappelOutcome::StoppedWithPilot;
}

RappelOutcome Deploy(Ped playerPed, Vehicle vehicle, std::int32_t seatCount, Ped deadFrontPassenger) {
    ActiveHeli.helicopter = vehicle;
    const PassengerList passengers = CollectPassengers(playerPed, seatCount);
    OpenRappelDoors(seatCount);
    if (Holds(passengers, playerPed)) {
        return DeployFromBehind(playerPed, passengers, seatCount);
    }
    return DeployFromTheFront(playerPed, passengers, seatCount, deadFrontPassenger);
}

// The rope seat the player holds in the active helicopter, else one the host reports free now,
// moving the player there.
std::optional<std::int32_t> TakeRopeSeat(Ped playerPed, std::int32_t seatCount) {
    const std::int32_t first = PlayerRopeSeat(seatCount);
    const std::int32_t last = first + RopeCount(seatCount) - 1;
    for (std::int32_t seat = first; seat <= last; ++seat) {
        if (SeatOccupant(ActiveHeli.helicopter, seat) == playerPed) {
            return seat;
        }
    }
    for (std::int32_t seat = first; seat <= last; ++seat) {
        if (MoveIntoSeat(playerPed, ActiveHeli.helicopter, seat)) {
            return seat;
        }
    }
    return std::nullopt;
}

} // namespace

RappelOutcome Stepwise::HandleRappelRequest(Ped playerPed, Vehicle vehicle) {
    if (!ForcePermissionIfRequested(vehicle)) {
        return RappelOutcome::NotRequested;
    }
    if (const char* refusal = RefusalFor(vehicle)) {
        ShowNotification(refusal);
        return RappelOutcome::Refused;
    }
    const std::int32_t seatCount = GET_VEHICLE_MAX_NUMBER_OF_PASSENGERS(vehicle);
    const PlayerSeatCheck playerSeat = CheckPlayerSeat(playerPed, vehicle, seatCount);
    if (!playerSeat.free) {
        return RappelOutcome::NoPlayerSeat;
    }
    return Deploy(playerPed, vehicle, seatCount, playerSeat.deadOccupant);
}

TickEnd HandleRappelRequest(Ped playerPed, Vehicle vehicle) {
    const RappelOutcome outcome = Stepwise::HandleRappelRequest(playerPed, vehicle);
    return outcome == RappelOutcome::Refused ? TickEnd::Now : TickEnd::AfterPrompt;
}

TickEnd HandleRappelFromActiveHelicopter(Ped playerPed) {
    if (!IS_CONTROL_JUST_RELEASED(ControlPad, KeyBindings.rappelControl)) {
        return TickEnd::AfterPrompt;
    }
    if (const char* refusal = RefusalFor(ActiveHeli.helicopter)) {
        ShowNotification(refusal);
        return TickEnd::Now;
    }
    const std::int32_t seatCount = GET_VEHICLE_MAX_NUMBER_OF_PASSENGERS(ActiveHeli.helicopter);
    if (const std::optional<std::int32_t> seat = TakeRopeSeat(playerPed, seatCount)) {
        SendPlayerDown(playerPed, *seat);
    }
    return TickEnd::AfterPrompt;
}
