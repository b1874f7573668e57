// What the simulated world's own files (world*.cpp) share among themselves; the tests include
// world.h only. Each group names the file that defines it.
#pragma once

#include <cstdint>
#include <string>

#include "world.h"

namespace SimWorld {

// ---- Host memory (world_host_memory.cpp) ---------------------------------------------------

// Empties the arena and builds the entity pool and the weapon-info table in it afresh; the
// table's records join World.weaponInfos.
void BuildHostMemory();
// Points the attached image's pool slot and table descriptor at the world's.
void PublishToImage();
// The entity object, record and weapon block of a new vehicle, published in the pool under its
// handle; the record's rappel permission word holds only the host's other bits. False when the
// arena is full (the vehicle is then not to be kept).
bool BuildVehicleMemory(SimVehicle& vehicle);
// The entity object of a new ped, published in the pool under its handle.
void BuildPedMemory(SimPed& ped);
// Links the weapon-info record into the vehicle's weapon block as slot `index` and counts the
// block's slots up to it. False when the arena is full.
bool BuildWeaponSlot(SimVehicle& vehicle, std::size_t index, const SimWeaponInfo& info, bool viaSecondLink);
// Takes the entity's object out of the pool.
void UnpublishObject(std::int32_t handle);

// ---- Models (world_models.cpp) -------------------------------------------------------------

// The model catalogue at its starting state.
void BuildModels();
bool IsHeliModel(std::uint32_t model);
// Marks the requested models whose load frame has come as loaded.
void LoadRequestedModels();

// ---- Entities (world_entities.cpp) ---------------------------------------------------------

SimVector GroundBelow(const SimVehicle& vehicle);
bool IsSeat(const SimVehicle& vehicle, std::int32_t seat);
// Takes the ped out of its seat, if any; it remembers the vehicle as its last. A rappel it was
// ordered to begin from that seat is forgotten: the host has no seat left to start it from.
void Unseat(SimPed& ped);
// Seats the ped; whoever sat there is pushed out and stands on the ground below. command names
// the host command that seated it (the push-out is then recorded as misuse), or is null while a
// test builds its scene.
void SeatPed(SimPed& ped, SimVehicle& vehicle, std::int32_t seat, const char* command);
// Where an entity is: a vehicle's position, or a ped's, or that of the vehicle it sits in.
SimVector EntityPosition(std::int32_t handle);
// The vehicle an entity's height and speed are those of: itself, or the one a ped sits in.
const SimVehicle* CarrierOf(std::int32_t handle);
std::uint32_t EntityModel(std::int32_t handle);
// True for a destroyed vehicle, a dead ped and a handle of nothing.
bool IsEntityDead(std::int32_t handle);
// Delete an existing entity for the script; a vehicle's occupants and rappellers stay where they
// were, and the next frame records each one left in mid-air.
void DeletePed(std::int32_t handle);
void DeleteVehicle(std::int32_t handle);
// Peds left in mid-air since the last frame fall to the ground; those a delete of the script's left
// there are recorded as harm.
void LetTheStrandedFall();

// ---- Vehicle weapons (world_weapons.cpp) ---------------------------------------------------

// The weapon a ped holds on taking the driver's seat: the one it had if the vehicle carries it,
// otherwise the vehicle's default.
void TakeVehicleWeapon(SimPed& ped, const SimVehicle& vehicle);

// ---- Controls and scheduled events (world_controls.cpp) ------------------------------------

// Runs the scheduled events whose time has come, earliest first.
void RunDueEvents();

// ---- Tasks (world_tasks.cpp) ---------------------------------------------------------------

// Puts the peds whose rope time is over on the ground below their helicopter.
void LandRappellers();
// Starts the rappels ordered before this frame, from the seats the peds still hold.
void StartOrderedRappels();

// ---- Names for the log (world_log.cpp) -----------------------------------------------------

std::string ModelName(std::uint32_t hash);
std::string WeaponName(std::uint32_t hash);
std::string FormatVector(SimVector v);
std::string SeatName(std::int32_t seat);

// ---- The command handlers, by the file that defines them -----------------------------------
// Each takes the command's argument words and writes its result area (tests/sim/sim_host.h).

using Args = const std::uint64_t*;
using Result = std::uint64_t*;

// world_entity_commands.cpp
void PlayerPedId(Args args, Result result);
void PlayerId(Args args, Result result);
void GetVehiclePedIsIn(Args args, Result result);
void GetEntityCoords(Args args, Result result);
void GetOffsetFromEntityInWorldCoords(Args args, Result result);
void GetEntityHeightAboveGround(Args args, Result result);
void GetEntitySpeed(Args args, Result result);
void GetEntityModel(Args args, Result result);
void IsPedDeadOrDying(Args args, Result result);
void DoesEntityExist(Args args, Result result);
void SetEntityAsMissionEntity(Args args, Result result);
void DeleteEntity(Args args, Result result);
void DoesVehicleAllowRappel(Args args, Result result);
void GetVehicleMaxNumberOfPassengers(Args args, Result result);
void IsVehicleSeatFree(Args args, Result result);
void GetPedInVehicleSeat(Args args, Result result);
void SetVehicleDoorOpen(Args args, Result result);
void SetPedIntoVehicle(Args args, Result result);
void CreatePedInsideVehicle(Args args, Result result);
void SetBlockingOfNonTemporaryEvents(Args args, Result result);

// world_weapons.cpp
void DoesVehicleHaveWeapons(Args args, Result result);
void SetVehicleShootAtTarget(Args args, Result result);
void SetCurrentPedVehicleWeapon(Args args, Result result);
void GetCurrentPedVehicleWeapon(Args args, Result result);
void SetPedFiringPattern(Args args, Result result);

// world_controls.cpp
void IsControlPressed(Args args, Result result);
void IsControlJustReleased(Args args, Result result);
void GetEntityPlayerIsFreeAimingAt(Args args, Result result);

// world_tasks.cpp
void IsAnyPedRappellingFromHeli(Args args, Result result);
void TaskRappelFromHeli(Args args, Result result);
void TaskHeliMission(Args args, Result result);
void OpenSequenceTask(Args args, Result result);
void CloseSequenceTask(Args args, Result result);
void TaskPerformSequence(Args args, Result result);
void ClearSequenceTask(Args args, Result result);
void TaskShuffleToNextVehicleSeat(Args args, Result result);
void TaskWarpPedIntoVehicle(Args args, Result result);

// world_models.cpp
void IsThisModelAHeli(Args args, Result result);
void GetHashKey(Args args, Result result);
void RequestModel(Args args, Result result);
void HasModelLoaded(Args args, Result result);
void SetModelAsNoLongerNeeded(Args args, Result result);

// world_text.cpp
void BeginTextCommandThefeedPost(Args args, Result result);
void AddTextComponentSubstringKeyboardDisplay(Args args, Result result);
void ThefeedRemoveItem(Args args, Result result);
void EndTextCommandThefeedPostTicker(Args args, Result result);
void BeginTextCommandDisplayHelp(Args args, Result result);
void AddTextComponentSubstringPlayerName(Args args, Result result);
void EndTextCommandDisplayHelp(Args args, Result result);

} // namespace SimWorld
