// The command table: which of the world's handlers answers each host command that the
// simulated script hook has validated against the catalogue.
#include <cstring>
#include <string>

#include "sim_host.h"
#include "world.h"
#include "world_command_words.h"
#include "world_internal.h"

namespace {

using namespace SimWorld;

// Answers a host command by name: WorldRunCommand first checks the handle arguments against
// World.deletedHandles, then walks the table until a name matches and lets that handler read the
// argument words and write the result words. A command that names a deleted entity, or that has no
// row, adds to World.errors and leaves the result words as the caller set them. No dispatch state
// is kept between calls; whatever a handler changes lives in World.
struct CommandHandler {
    const char* name;
    void (*run)(Args, Result);
};

constexpr CommandHandler CommandHandlers[] = {
    {"PLAYER_PED_ID", PlayerPedId},
    {"PLAYER_ID", PlayerId},
    {"GET_VEHICLE_PED_IS_IN", GetVehiclePedIsIn},
    {"IS_CONTROL_PRESSED", IsControlPressed},
    {"IS_CONTROL_JUST_RELEASED", IsControlJustReleased},
    {"GET_ENTITY_PLAYER_IS_FREE_AIMING_AT", GetEntityPlayerIsFreeAimingAt},
    {"GET_ENTITY_COORDS", GetEntityCoords},
    {"GET_OFFSET_FROM_ENTITY_IN_WORLD_COORDS", GetOffsetFromEntityInWorldCoords},
    {"GET_ENTITY_HEIGHT_ABOVE_GROUND", GetEntityHeightAboveGround},
    {"GET_ENTITY_SPEED", GetEntitySpeed},
    {"GET_ENTITY_MODEL", GetEntityModel},
    {"IS_THIS_MODEL_A_HELI", IsThisModelAHeli},
    {"IS_PED_DEAD_OR_DYING", IsPedDeadOrDying},
    {"DOES_ENTITY_EXIST", DoesEntityExist},
    {"SET_ENTITY_AS_MISSION_ENTITY", SetEntityAsMissionEntity},
    {"DELETE_ENTITY", DeleteEntity},
    {"DOES_VEHICLE_ALLOW_RAPPEL", DoesVehicleAllowRappel},
    {"GET_VEHICLE_MAX_NUMBER_OF_PASSENGERS", GetVehicleMaxNumberOfPassengers},
    {"IS_VEHICLE_SEAT_FREE", IsVehicleSeatFree},
    {"GET_PED_IN_VEHICLE_SEAT", GetPedInVehicleSeat},
    {"SET_VEHICLE_DOOR_OPEN", SetVehicleDoorOpen},
    {"SET_PED_INTO_VEHICLE", SetPedIntoVehicle},
    {"DOES_VEHICLE_HAVE_WEAPONS", DoesVehicleHaveWeapons},
    {"IS_ANY_PED_RAPPELLING_FROM_HELI", IsAnyPedRappellingFromHeli},
    {"TASK_RAPPEL_FROM_HELI", TaskRappelFromHeli},
    {"SET_VEHICLE_SHOOT_AT_TARGET", SetVehicleShootAtTarget},
    {"TASK_HELI_MISSION", TaskHeliMission},
    {"SET_CURRENT_PED_VEHICLE_WEAPON", SetCurrentPedVehicleWeapon},
    {"GET_CURRENT_PED_VEHICLE_WEAPON", GetCurrentPedVehicleWeapon},
    {"SET_PED_FIRING_PATTERN", SetPedFiringPattern},
    {"SET_BLOCKING_OF_NON_TEMPORARY_EVENTS", SetBlockingOfNonTemporaryEvents},
    {"OPEN_SEQUENCE_TASK", OpenSequenceTask},
    {"CLOSE_SEQUENCE_TASK", CloseSequenceTask},
    {"TASK_PERFORM_SEQUENCE", TaskPerformSequence},
    {"CLEAR_SEQUENCE_TASK", ClearSequenceTask},
    {"TASK_SHUFFLE_TO_NEXT_VEHICLE_SEAT", TaskShuffleToNextVehicleSeat},
    {"TASK_WARP_PED_INTO_VEHICLE", TaskWarpPedIntoVehicle},
    {"GET_HASH_KEY", GetHashKey},
    {"REQUEST_MODEL", RequestModel},
    {"HAS_MODEL_LOADED", HasModelLoaded},
    {"SET_MODEL_AS_NO_LONGER_NEEDED", SetModelAsNoLongerNeeded},
    {"CREATE_PED_INSIDE_VEHICLE", CreatePedInsideVehicle},
    {"BEGIN_TEXT_COMMAND_THEFEED_POST", BeginTextCommandThefeedPost},
    {"ADD_TEXT_COMPONENT_SUBSTRING_KEYBOARD_DISPLAY", AddTextComponentSubstringKeyboardDisplay},
    {"THEFEED_REMOVE_ITEM", ThefeedRemoveItem},
    {"END_TEXT_COMMAND_THEFEED_POST_TICKER", EndTextCommandThefeedPostTicker},
    {"BEGIN_TEXT_COMMAND_DISPLAY_HELP", BeginTextCommandDisplayHelp},
    {"ADD_TEXT_COMPONENT_SUBSTRING_PLAYER_NAME", AddTextComponentSubstringPlayerName},
    {"END_TEXT_COMMAND_DISPLAY_HELP", EndTextCommandDisplayHelp},
};

// A command that names an entity gone (deleted, or removed by the host) would, in the host, act
// on whatever entity the host has handed that number to since, a question as much as an order: the
// world refuses to guess and records it. DOES_ENTITY_EXIST alone is asked to learn just that.
bool NamesGoneEntity(const CommandInfo& command, const std::uint64_t* args) {
    if (std::strcmp(command.name, "DOES_ENTITY_EXIST") == 0) {
        return false;
    }
    bool named = false;
    for (std::size_t i = 0; command.arguments[i] != '\0'; ++i) {
        const std::int32_t handle = Int(args, i);
        const auto gone = World.goneHandles.find(handle);
        if (command.arguments[i] == 'h' && handle != 0 && gone != World.goneHandles.end()) {
            World.errors.push_back(std::string(command.name) + " was handed " + std::to_string(handle) +
                                   ", " + gone->second);
            named = true;
        }
    }
    return named;
}

// An order (a command whose answer is not read) by a number the host has given to a new ped since
// the script learnt it was meant for the one gone, and reaches the new one. A question does no harm.
void JudgeOrderByReusedNumber(const CommandInfo& command, const std::uint64_t* args) {
    if (command.result != '-') {
        return;
    }
    for (std::size_t i = 0; command.arguments[i] != '\0'; ++i) {
        const SimPed* ped = command.arguments[i] == 'h' ? WorldFindPed(Int(args, i)) : nullptr;
        if (ped != nullptr && ped->numberReused) {
            World.errors.push_back(std::string(command.name) + " was handed " + std::to_string(ped->handle) +
                                   ", a number the host has given to " + WorldEntityName(ped->handle) +
                                   " since");
        }
    }
}

// A host answer that names a ped tells the script what the number stands for now.
void LearnAnsweredPed(const CommandInfo& command, const std::uint64_t* result) {
    if (command.result != 'h') {
        return;
    }
    if (SimPed* ped = WorldFindPed(static_cast<std::int32_t>(static_cast<std::uint32_t>(result[0])))) {
        ped->numberReused = false;
    }
}

} // namespace

void WorldRunCommand(const CommandInfo& command, const std::uint64_t* args, std::uint64_t* result) {
    if (NamesGoneEntity(command, args)) {
        return;
    }
    JudgeOrderByReusedNumber(command, args);
    for (const CommandHandler& handler : CommandHandlers) {
        if (std::strcmp(handler.name, command.name) == 0) {
            handler.run(args, result);
            LearnAnsweredPed(command, result);
            return;
        }
    }
    World.errors.push_back(std::string("the world cannot answer ") + command.name);
}
