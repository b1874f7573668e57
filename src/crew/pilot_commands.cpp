#include "crew/pilot_commands.h"

#include "config/key_bindings.h"
#include "crew/crew_state.h"
#include "crew/entity_removal.h"
#include "crew/messages.h"
#include "crew/rappel_deployment.h"
#include "crew/seats.h"
#include "host/commands.h"
#include "host/script_hook.h"

namespace {

// Fixed rather than configurable: the host's own fire control.
constexpr std::int32_t AttackControl = 24;
constexpr std::uint32_t AttackPauseMs = 500;
constexpr float AimlessTargetDistance = 40.0f;
constexpr float LandingPointDistance = 20.0f;
constexpr std::int32_t LandMission = 4;
constexpr std::int32_t LandMinimumHeight = -10;
constexpr std::int32_t LandFlags = 32;

// Fires at what the player aims at, or at a point ahead of the player, then returns to the
// player. The pause lets the burst play out before the mission is renewed.
void Attack(Ped playerPed) {
    Entity aimed = 0;
    const Player player = PLAYER_ID();
    const Vector3 target =
        GET_ENTITY_PLAYER_IS_FREE_AIMING_AT(player, &aimed)
            ? GET_ENTITY_COORDS(aimed, false)
            : GET_OFFSET_FROM_ENTITY_IN_WORLD_COORDS(playerPed, 0.0f, AimlessTargetDistance, 0.0f);
    SET_VEHICLE_SHOOT_AT_TARGET(ActiveHeli.pilot, aimed, target.x, target.y, target.z);
    scriptWait(AttackPauseMs);
    IssueStayWithPlayerMission(playerPed);
}

const VehicleWeaponEntry& NextWeapon(const VehicleWeaponEntry& entry) {
    const VehicleWeaponEntry* next = &entry + 1;
    return next == ActiveHeli.weaponList.end() ? ActiveHeli.weaponList.front() : *next;
}

// No weapon at all ends the tick at once.
TickEnd ChangeWeapon() {
    if (ActiveHeli.weaponList.empty()) {
        return TickEnd::Now;
    }
    if (ActiveHeli.weaponList.size() == 1) {
        ShowNotification("You only have one weapon");
        return TickEnd::AfterPrompt;
    }
    const VehicleWeaponEntry* current = FindVehicleWeapon(ActiveHeli.currentVehicleWeapon);
    if (current == nullptr) {
        return TickEnd::AfterPrompt;
    }
    const VehicleWeaponEntry next = NextWeapon(*current);
    SET_CURRENT_PED_VEHICLE_WEAPON(ActiveHeli.pilot, next.weaponHash);
    SET_PED_FIRING_PATTERN(ActiveHeli.pilot, next.firingPatternHash);
    ActiveHeli.currentVehicleWeapon = next.weaponHash;
    ShowNotification(next.isCannon ? "Cannon Selected" : "Rockets Selected");
    return TickEnd::AfterPrompt;
}

// Sends the helicopter down near the player and leaves it there with the pilot moved out of
// the driver's seat into the front one, so that the player can take it; the pilot is kept for
// the next rappel. With someone else in the front seat, living or dead, the move would throw
// them out: the pilot then stays at the controls. A host that has no task sequence to give
// leaves the id 0: nothing is then ordered or changed, and a later release tries again.
void Land(Ped playerPed) {
    const Ped front = SeatOccupant(ActiveHeli.helicopter, FrontPassengerSeat);
    const bool frontSeatFree = front == 0 || front == ActiveHeli.pilot;
    std::int32_t sequence = 0;
    OPEN_SEQUENCE_TASK(&sequence);
    if (sequence == 0) {
        return;
    }
    const Vector3 point = GET_OFFSET_FROM_ENTITY_IN_WORLD_COORDS(playerPed, 0.0f, LandingPointDistance, 0.0f);
    IssueHeliMission(0, 0, point, LandMission, LandMinimumHeight, LandFlags);
    if (frontSeatFree) {
        TASK_SHUFFLE_TO_NEXT_VEHICLE_SEAT(0, ActiveHeli.helicopter, 0);
        TASK_WARP_PED_INTO_VEHICLE(0, ActiveHeli.helicopter, FrontPassengerSeat);
    }
    CLOSE_SEQUENCE_TASK(sequence);
    TASK_PERFORM_SEQUENCE(ActiveHeli.pilot, sequence);
    CLEAR_SEQUENCE_TASK(&sequence);
    ActiveHeli.helicopter = 0;
}

// Whoever is still aboard besides the pilot (a dead passenger left in front or further back, a
// front passenger kept aboard when someone else flew, passengers whose order the host ignored)
// would stay in mid-air when the helicopter goes, and fall; they go with it, each taken over
// first. The player is never among them.
void RemoveThoseAboard(Ped playerPed) {
    const std::int32_t seatCount = GET_VEHICLE_MAX_NUMBER_OF_PASSENGERS(ActiveHeli.helicopter);
    for (std::int32_t seat = DriverSeat; seat < seatCount && seat < SeatQuestionLimit; ++seat) {
        Entity occupant = SeatOccupant(ActiveHeli.helicopter, seat);
        if (occupant != playerPed && occupant != ActiveHeli.pilot) {
            RemoveEntity(occupant);
        }
    }
}

// The host clears both handles as it deletes the entities.
void Delete(Ped playerPed) {
    RemoveThoseAboard(playerPed);
    RemoveEntity(ActiveHeli.helicopter);
    RemoveEntity(ActiveHeli.pilot);
}

// The host may remove the helicopter or its pilot of its own accord (neither is the script's own
// unless the plugin created it): a handle of either then names nothing, or someone else by now.
bool ActiveCrewExists() {
    if (DOES_ENTITY_EXIST(ActiveHeli.helicopter) && DOES_ENTITY_EXIST(ActiveHeli.pilot)) {
        return true;
    }
    ActiveHeli.helicopter = 0;
    ActiveHeli.pilot = 0;
    return false;
}

} // namespace

TickEnd HandlePilotCommands(Ped playerPed, Vehicle vehicle) {
    if (!ActiveCrewExists()) {
        return TickEnd::AfterPrompt;
    }
    if (vehicle == ActiveHeli.helicopter) {
        return HandleRappelFromActiveHelicopter(playerPed);
    }
    if (IS_CONTROL_PRESSED(ControlPad, AttackControl)) {
        Attack(playerPed);
        return TickEnd::AfterPrompt;
    }
    if (IS_CONTROL_JUST_RELEASED(ControlPad, KeyBindings.weaponChangeControl)) {
        return ChangeWeapon();
    }
    if (IS_CONTROL_JUST_RELEASED(ControlPad, KeyBindings.landControl)) {
        Land(playerPed);
        return TickEnd::AfterPrompt;
    }
    if (IS_CONTROL_JUST_RELEASED(ControlPad, KeyBindings.deleteControl)) {
        Delete(playerPed);
    }
    return TickEnd::AfterPrompt;
}
