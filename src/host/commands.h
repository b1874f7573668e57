// The host's script commands that the plugin uses, one typed wrapper each, named after the
// command. Each pushes exactly the command's arguments, in order, and reads its result at once.
#pragma once

#include <cstdint>

#include "host/native_invoker.h"

using NativeInvoker::Invoke;

// Players, peds and vehicles
inline Ped PLAYER_PED_ID() {
    // The handle changes when the player takes on another character, so OnTick asks for it each
    // frame instead of keeping it.
    return Invoke<Ped>(0xD80958FC74E988A6);
}
inline Player PLAYER_ID() {
    return Invoke<Player>(0x4F8644AF03D0E0D6);
}
// With includeLastVehicle false a ped on foot gives 0, on which OnTick skips the rappel request;
// true would also name the vehicle it left last.
inline Vehicle GET_VEHICLE_PED_IS_IN(Ped ped, bool includeLastVehicle) {
    return Invoke<Vehicle>(0x9A9112A0FE9A4713, ped, includeLastVehicle);
}

// Controls
inline bool IS_CONTROL_PRESSED(std::int32_t pad, std::int32_t control) {
    return Invoke<bool>(0xF3A21BCD95725A4A, pad, control);
}
// True only in the frame the control is let go, so a caller that does not ask in that frame misses
// the release.
inline bool IS_CONTROL_JUST_RELEASED(std::int32_t pad, std::int32_t control) {
    return Invoke<bool>(0x50F940259D3841E6, pad, control);
}
// The host writes the target's handle through entity while the command runs, so the pointer must
// name a live variable, whose value means something only after a true answer.
inline bool GET_ENTITY_PLAYER_IS_FREE_AIMING_AT(Player player, Entity* entity) {
    return Invoke<bool>(0x2975C866E6713290, player, entity);
}

// Entities
inline Vector3 GET_ENTITY_COORDS(Entity entity, bool alive) {
    return Invoke<Vector3>(0x3FEF770D40960D5A, entity, alive);
}
inline Vector3 GET_OFFSET_FROM_ENTITY_IN_WORLD_COORDS(Entity entity, float x, float y, float z) {
    return Invoke<Vector3>(0x1899F328B0E12848, entity, x, y, z);
}
inline float GET_ENTITY_HEIGHT_ABOVE_GROUND(Entity entity) {
    return Invoke<float>(0x1DD55701034110E5, entity);
}
inline float GET_ENTITY_SPEED(Entity entity) {
    return Invoke<float>(0xD5037BA82E12416F, entity);
}
inline Hash GET_ENTITY_MODEL(Entity entity) {
    return Invoke<Hash>(0x9F47B058362C84B5, entity);
}
inline bool IS_THIS_MODEL_A_HELI(Hash model) {
    return Invoke<bool>(0xDCE4334788AF94EA, model);
}
// True from the moment the ped starts dying.
inline bool IS_PED_DEAD_OR_DYING(Ped ped, bool unknown) {
    return Invoke<bool>(0x3317DEDB88C95038, ped, unknown);
}
// False once the host has removed the entity (a handle of 0 names none). The one question a
// handle that may name nothing can be given.
inline bool DOES_ENTITY_EXIST(Entity entity) {
    return Invoke<bool>(0x7239B21A38F536BA, entity);
}
// Makes the entity the script's own, so that DELETE_ENTITY removes it.
inline void SET_ENTITY_AS_MISSION_ENTITY(Entity entity, bool missionEntity, bool scriptHostObject) {
    Invoke<void>(0xAD738C3085FE7E11, entity, missionEntity, scriptHostObject);
}
// Deletes the entity if the script owns it, and sets *entity to 0 either way: an entity the
// script does not own is only let go of and stays.
inline void DELETE_ENTITY(Entity* entity) {
    Invoke<void>(0xAE3CBE5BF394C9C9, entity);
}

// Vehicles and seats
inline bool DOES_VEHICLE_ALLOW_RAPPEL(Vehicle vehicle) {
    return Invoke<bool>(0x4E417C547182C84D, vehicle);
}
inline std::int32_t GET_VEHICLE_MAX_NUMBER_OF_PASSENGERS(Vehicle vehicle) {
    return Invoke<std::int32_t>(0xA7C4F2C6E744A550, vehicle);
}
// True for a seat nobody holds. Asked first, since the next question creates an occupant.
inline bool IS_VEHICLE_SEAT_FREE(Vehicle vehicle, std::int32_t seat, bool isTaskRunning) {
    return Invoke<bool>(0x22AC59A870E6A669, vehicle, seat, isTaskRunning);
}
// Who holds the seat; asked about a free seat of a vehicle of the game's own traffic, the host
// creates someone there and answers that one.
inline Ped GET_PED_IN_VEHICLE_SEAT(Vehicle vehicle, std::int32_t seat, bool unknown) {
    return Invoke<Ped>(0xBB40DD2270B65366, vehicle, seat, unknown);
}
inline void SET_VEHICLE_DOOR_OPEN(Vehicle vehicle, std::int32_t door, bool loose, bool openInstantly) {
    Invoke<void>(0x7C65DAC73C35C862, vehicle, door, loose, openInstantly);
}
inline void SET_PED_INTO_VEHICLE(Ped ped, Vehicle vehicle, std::int32_t seat) {
    Invoke<void>(0xF75B0D629E1C063D, ped, vehicle, seat);
}
inline bool DOES_VEHICLE_HAVE_WEAPONS(Vehicle vehicle) {
    return Invoke<bool>(0x25ECB9F8017D98E0, vehicle);
}
inline bool IS_ANY_PED_RAPPELLING_FROM_HELI(Vehicle vehicle) {
    return Invoke<bool>(0x291E373D483E7EE7, vehicle);
}

// Tasks
inline void TASK_RAPPEL_FROM_HELI(Ped ped, float unknown) {
    // Only gives the order: the ped still holds its seat until the host's next frame, so nobody
    // may be placed there in the same slice.
    Invoke<void>(0x09693B0312F91649, ped, unknown);
}
inline void SET_VEHICLE_SHOOT_AT_TARGET(Ped driver, Entity entity, float x, float y, float z) {
    Invoke<void>(0x74CD9A9327A282EA, driver, entity, x, y, z);
}
// maxHeight comes before minHeight and both are integers, so a swap compiles unnoticed. Their type
// also sets the word pushed: 50 travels as 50, while a float 50 would travel as 0x42480000.
inline void TASK_HELI_MISSION(Ped pilot, Vehicle aircraft, Vehicle targetVehicle, Ped targetPed, float x,
                              float y, float z, std::int32_t missionType, float speed, float radius,
                              float heading, std::int32_t maxHeight, std::int32_t minHeight,
                              float slowDownDistance, std::int32_t behaviourFlags) {
    Invoke<void>(0xDAD029E187A2BEB4, pilot, aircraft, targetVehicle, targetPed, x, y, z, missionType, speed,
                 radius, heading, maxHeight, minHeight, slowDownDistance, behaviourFlags);
}
// Writes the new sequence's id into *sequence. Until CLOSE_SEQUENCE_TASK, tasks given to ped 0 are
// recorded as its steps; TASK_PERFORM_SEQUENCE then hands them to a ped, and CLEAR_SEQUENCE_TASK
// gives back the id, of which the host has a limited number.
inline void OPEN_SEQUENCE_TASK(std::int32_t* sequence) {
    Invoke<void>(0xE8854A4326B9E12B, sequence);
}
inline void CLOSE_SEQUENCE_TASK(std::int32_t sequence) {
    Invoke<void>(0x39E72BC99E6360CB, sequence);
}
inline void TASK_PERFORM_SEQUENCE(Ped ped, std::int32_t sequence) {
    Invoke<void>(0x5ABA3986D90D8A3B, ped, sequence);
}
inline void CLEAR_SEQUENCE_TASK(std::int32_t* sequence) {
    Invoke<void>(0x3841422E9C488D8C, sequence);
}
inline void TASK_SHUFFLE_TO_NEXT_VEHICLE_SEAT(Ped ped, Vehicle vehicle, std::int32_t unknown) {
    Invoke<void>(0x7AA80209BDA643EB, ped, vehicle, unknown);
}
inline void TASK_WARP_PED_INTO_VEHICLE(Ped ped, Vehicle vehicle, std::int32_t seat) {
    Invoke<void>(0x9A7D091411C5F684, ped, vehicle, seat);
}

// Weapons and behaviour
inline void SET_CURRENT_PED_VEHICLE_WEAPON(Ped ped, Hash weapon) {
    Invoke<void>(0x75C55983C2C39DAA, ped, weapon);
}
// Writes the ped's current vehicle weapon into *weapon; the command's own answer is not read.
inline void GET_CURRENT_PED_VEHICLE_WEAPON(Ped ped, Hash* weapon) {
    Invoke<void>(0x1017582BCD3832DC, ped, weapon);
}
inline void SET_PED_FIRING_PATTERN(Ped ped, Hash pattern) {
    Invoke<void>(0x9AC577F5A12AD8A9, ped, pattern);
}
inline void SET_BLOCKING_OF_NON_TEMPORARY_EVENTS(Ped ped, bool toggle) {
    Invoke<void>(0x9F8AA94D6D97DBF4, ped, toggle);
}

// Models
inline Hash GET_HASH_KEY(const char* text) {
    return Invoke<Hash>(0xD24D37CC275948CC, text);
}
// Only starts the loading. HAS_MODEL_LOADED must be asked again over later frames, with scriptWait
// between, before CREATE_PED_INSIDE_VEHICLE can use the model; SET_MODEL_AS_NO_LONGER_NEEDED then
// lets the host unload it.
inline void REQUEST_MODEL(Hash model) {
    Invoke<void>(0x963D27A58DF860AC, model);
}
inline bool HAS_MODEL_LOADED(Hash model) {
    return Invoke<bool>(0x98A4EB5D89A0C952, model);
}
inline void SET_MODEL_AS_NO_LONGER_NEEDED(Hash model) {
    Invoke<void>(0xE532F5D78798DAAB, model);
}
inline Ped CREATE_PED_INSIDE_VEHICLE(Vehicle vehicle, std::int32_t pedType, Hash model, std::int32_t seat,
                                     bool isNetwork, bool scriptHostPed) {
    return Invoke<Ped>(0x7DD959874C1FD534, vehicle, pedType, model, seat, isNetwork, scriptHostPed);
}

// Feed notifications and help text
inline void BEGIN_TEXT_COMMAND_THEFEED_POST(const char* label) {
    Invoke<void>(0x202709F4C58A0424, label);
}
inline void ADD_TEXT_COMPONENT_SUBSTRING_KEYBOARD_DISPLAY(const char* text) {
    Invoke<void>(0x5F68520888E69014, text);
}
inline void THEFEED_REMOVE_ITEM(std::int32_t notification) {
    Invoke<void>(0xBE4390CB40B3E627, notification);
}
// The handle returned is what THEFEED_REMOVE_ITEM takes, so a caller that wants to replace the
// notification later has to keep it.
inline std::int32_t END_TEXT_COMMAND_THEFEED_POST_TICKER(bool blink, bool showInBrief) {
    return Invoke<std::int32_t>(0x2ED7843F8F801023, blink, showInBrief);
}
inline void BEGIN_TEXT_COMMAND_DISPLAY_HELP(const char* label) {
    Invoke<void>(0x8509B634FBE7DA11, label);
}
inline void ADD_TEXT_COMPONENT_SUBSTRING_PLAYER_NAME(const char* text) {
    Invoke<void>(0x6C188BE134E074AA, text);
}
// Shows the help text begun with BEGIN_TEXT_COMMAND_DISPLAY_HELP, so that call and the text
// component must come first.
inline void END_TEXT_COMMAND_DISPLAY_HELP(std::int32_t shape, bool loop, bool beep, std::int32_t duration) {
    Invoke<void>(0x238FFE5C7B0498A6, shape, loop, beep, duration);
}
