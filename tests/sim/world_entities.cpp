// The scene's entities: peds and vehicles, made, seated, deleted, and removed, killed or renumbered
// by the host of its own accord. A host command that puts a ped into a seat someone else holds
// throws that one out, and the world records it as misuse; so is every ped that a delete of the
// script's leaves in mid-air.
#include <cstdio>
#include <string>
#include <utility>

#include "world.h"
#include "world_internal.h"

namespace {

// Keeps the peds and vehicles and who sits where. A seated ped is written down twice, in its own
// vehicle and seat fields and in the vehicle's occupants at index seat + 1, and SeatPed and Unseat
// change both together. Handles are pool indexes from a counter that only counts up until the
// reset, so a deleted number is not given out again and can stay in deletedHandles. Creation
// checks the model, takes a handle, builds the host memory and only then stores the entity in its
// map.
std::int32_t NewHandle() {
    if (static_cast<std::uint32_t>(World.nextHandle) >= WorldPoolSize) {
        World.errors.push_back("the world's entity pool is full");
        return 0;
    }
    return World.nextHandle++;
}

// A handle for a new entity of a known model; 0, with the error noted, for an unknown model or a
// full pool. caller names the scene-building routine in the error.
std::int32_t NewEntityHandle(const char* caller, const char* modelName) {
    // Checked before a number is taken, so an unknown name uses up no handle.
    if (WorldFindModel(modelName) == nullptr) {
        World.errors.push_back(std::string(caller) + ": unknown model " + modelName);
        return 0;
    }
    return NewHandle();
}

// A push-out the plugin caused: the host throws the occupant out of the seat, in the air
// from however high the vehicle is. Recorded apart and as a host misuse, so that every scenario
// fails on it.
void RecordPushOut(const SimPed& pushed, const SimVehicle& vehicle, std::int32_t seat, const char* command) {
    // The height is copied at this moment, since the vehicle may move or be deleted before a test
    // reads the record.
    World.pushOuts.push_back(
        SimPushOut{World.timeMs, pushed.handle, vehicle.handle, seat, vehicle.heightAboveGround, command});
    char height[32];
    std::snprintf(height, sizeof height, "%.1f", static_cast<double>(vehicle.heightAboveGround));
    World.errors.push_back(std::string(command) + " pushed " + WorldEntityName(pushed.handle) + " out of " +
                           SimWorld::SeatName(seat) + " of " + WorldEntityName(vehicle.handle) + ", " +
                           height + " m above the ground");
}

// A new ped record under the handle, published in the pool.
std::int32_t AddPed(std::int32_t handle, const char* label, const char* modelName) {
    SimPed ped;
    ped.handle = handle;
    ped.model = WorldHash(modelName);
    ped.label = label;
    SimWorld::BuildPedMemory(ped);
    World.peds[handle] = std::move(ped);
    return handle;
}

// The vehicle goes from under its occupants and the peds on its ropes: they stay where they were,
// and fall at the next frame unless it stood on the ground. by: the script's command that did it,
// recorded then as harm; empty when the host did it.
void StrandAboard(const SimVehicle& vehicle, const std::string& by) {
    const SimVector ground = SimWorld::GroundBelow(vehicle);
    for (auto& [pedHandle, ped] : World.peds) {
        if (ped.vehicle != vehicle.handle && ped.rappellingFrom != vehicle.handle) {
            continue;
        }
        SimWorld::Unseat(ped);
        ped.rappellingFrom = 0;
        ped.position = vehicle.position;
        if (vehicle.heightAboveGround > 0.0f) {
            ped.fallsToZ = ground.z;
            ped.leftInMidAirBy = by;
        }
    }
}

void RemovePed(std::int32_t handle, const char* howGone) {
    SimWorld::Unseat(World.peds.at(handle));
    SimWorld::UnpublishObject(handle);
    World.peds.erase(handle);
    World.goneHandles[handle] = howGone;
}

void RemoveVehicle(std::int32_t handle, const std::string& strandedBy, const char* howGone) {
    StrandAboard(World.vehicles.at(handle), strandedBy);
    SimWorld::UnpublishObject(handle);
    World.vehicles.erase(handle);
    World.goneHandles[handle] = howGone;
}

} // namespace

namespace SimWorld {

SimVector GroundBelow(const SimVehicle& vehicle) {
    // A vehicle at z 50 that is 30 above the ground gives z 20.
    return SimVector{vehicle.position.x, vehicle.position.y, vehicle.position.z - vehicle.heightAboveGround};
}

bool IsSeat(const SimVehicle& vehicle, std::int32_t seat) {
    // With 3 passenger seats the valid numbers are -1, 0, 1 and 2.
    return seat >= WorldDriverSeat && seat < vehicle.passengerSeats;
}

// Does nothing for a ped on foot. Position is left alone, so a caller that throws the ped out sets
// it afterwards; seat keeps its old value and means something only while vehicle is nonzero.
void Unseat(SimPed& ped) {
    if (ped.vehicle == 0) {
        return;
    }
    SimVehicle* vehicle = WorldFindVehicle(ped.vehicle);
    if (vehicle != nullptr) {
        const std::size_t index = static_cast<std::size_t>(ped.seat + 1);
        // The slot is cleared only if it still names this ped, so an occupant who has taken it
        // over is not lost.
        if (index < vehicle->occupants.size() && vehicle->occupants[index] == ped.handle) {
            vehicle->occupants[index] = 0;
        }
    }
    ped.lastVehicle = ped.vehicle;
    ped.vehicle = 0;
    // A rappel not yet begun depends on the seat, so leaving the seat cancels the order.
    ped.rappelOrderedFrom = 0;
}

// The seat must have passed IsSeat, because the index is used unchecked. A null command marks the
// test's own seating: an occupant is still thrown out and logged, but no push-out or error is
// recorded.
void SeatPed(SimPed& ped, SimVehicle& vehicle, std::int32_t seat, const char* command) {
    const std::size_t index = static_cast<std::size_t>(seat + 1);
    const std::int32_t occupant = vehicle.occupants[index];
    // A ped already in the seat keeps everything, including a pending rappel order and its
    // selected weapon.
    if (occupant == ped.handle) {
        return;
    }
    if (SimPed* pushed = WorldFindPed(occupant)) {
        if (command != nullptr) {
            RecordPushOut(*pushed, vehicle, seat, command);
        }
        Unseat(*pushed);
        pushed->position = GroundBelow(vehicle);
        WorldLog(WorldEntityName(occupant) + " is pushed out of " + SeatName(seat) + " of " +
                 WorldEntityName(vehicle.handle));
    }
    // Must run before the new vehicle and seat are written, since it finds the old slot through
    // them. A move within one vehicle therefore frees the first seat too, and lastVehicle then
    // names that same vehicle.
    Unseat(ped);
    ped.rappellingFrom = 0;
    ped.vehicle = vehicle.handle;
    ped.seat = seat;
    ped.position = vehicle.position;
    vehicle.occupants[index] = ped.handle;
    if (seat == WorldDriverSeat) {
        TakeVehicleWeapon(ped, vehicle);
    }
}

SimVector EntityPosition(std::int32_t handle) {
    if (const SimVehicle* vehicle = WorldFindVehicle(handle)) {
        return vehicle->position;
    }
    if (const SimPed* ped = WorldFindPed(handle)) {
        // A seated ped's own position dates from when it sat down, so the vehicle's current one is
        // answered. On foot the lookup of handle 0 finds nothing.
        if (const SimVehicle* vehicle = WorldFindVehicle(ped->vehicle)) {
            return vehicle->position;
        }
        return ped->position;
    }
    return SimVector{};
}

// A vehicle is its own carrier; a ped on foot or an unknown handle gives null.
const SimVehicle* CarrierOf(std::int32_t handle) {
    if (const SimVehicle* vehicle = WorldFindVehicle(handle)) {
        return vehicle;
    }
    if (const SimPed* ped = WorldFindPed(handle)) {
        return WorldFindVehicle(ped->vehicle);
    }
    return nullptr;
}

std::uint32_t EntityModel(std::int32_t handle) {
    if (const SimVehicle* vehicle = WorldFindVehicle(handle)) {
        return vehicle->model;
    }
    if (const SimPed* ped = WorldFindPed(handle)) {
        return ped->model;
    }
    return 0;
}

bool IsEntityDead(std::int32_t handle) {
    if (const SimVehicle* vehicle = WorldFindVehicle(handle)) {
        return vehicle->destroyed;
    }
    if (const SimPed* ped = WorldFindPed(handle)) {
        return !ped->alive;
    }
    // An unknown handle, 0 included, counts as dead.
    return true;
}

void DeletePed(std::int32_t handle) {
    WorldLog("deletes " + WorldEntityName(handle));
    RemovePed(handle, "deleted before");
}

void DeleteVehicle(std::int32_t handle) {
    const std::string name = WorldEntityName(handle);
    WorldLog("deletes " + name);
    RemoveVehicle(handle, "DELETE_ENTITY of " + name, "deleted before");
}

void LetTheStrandedFall() {
    for (auto& [handle, ped] : World.peds) {
        if (!ped.fallsToZ) {
            continue;
        }
        if (!ped.leftInMidAirBy.empty()) {
            char height[32];
            std::snprintf(height, sizeof height, "%.1f", static_cast<double>(ped.position.z - *ped.fallsToZ));
            World.errors.push_back(ped.leftInMidAirBy + " left " + WorldEntityName(handle) + " in mid-air, " +
                                   height + " m above the ground");
        }
        ped.position.z = *ped.fallsToZ;
        ped.fallsToZ.reset();
        ped.leftInMidAirBy.clear();
        WorldLog(WorldEntityName(handle) + " falls to the ground");
    }
}

} // namespace SimWorld

std::int32_t WorldCreateVehicle(const char* modelName, SimVector position, float heightAboveGround) {
    const std::int32_t handle = NewEntityHandle("WorldCreateVehicle", modelName);
    if (handle == 0) {
        return 0;
    }
    const SimModel* model = WorldFindModel(modelName);
    SimVehicle vehicle;
    vehicle.handle = handle;
    vehicle.model = WorldHash(modelName);
    vehicle.label = model->isHeli ? "helicopter" : "vehicle";
    vehicle.position = position;
    vehicle.heightAboveGround = heightAboveGround;
    vehicle.passengerSeats = model->passengerSeats;
    vehicle.occupants.assign(static_cast<std::size_t>(model->passengerSeats + 1), 0);
    // On failure nothing is stored in the map, though the handle number stays used.
    if (!SimWorld::BuildVehicleMemory(vehicle)) {
        return 0;
    }
    World.vehicles[handle] = std::move(vehicle);
    return handle;
}

std::int32_t WorldCreatePed(const char* label, const char* modelName) {
    const std::int32_t handle = NewEntityHandle("WorldCreatePed", modelName);
    if (handle == 0) {
        return 0;
    }
    return AddPed(handle, label, modelName);
}

void WorldSeatPed(std::int32_t ped, std::int32_t vehicle, std::int32_t seat) {
    SimPed* seated = WorldFindPed(ped);
    SimVehicle* carrier = WorldFindVehicle(vehicle);
    if (seated == nullptr || carrier == nullptr || !SimWorld::IsSeat(*carrier, seat)) {
        World.errors.push_back("WorldSeatPed: no ped " + std::to_string(ped) + ", vehicle " +
                               std::to_string(vehicle) + " or seat " + std::to_string(seat));
        return;
    }
    // The null command keeps this out of the push-out record.
    SimWorld::SeatPed(*seated, *carrier, seat, nullptr);
}

void WorldSetPassengerSeats(std::int32_t vehicle, std::int32_t passengerSeats) {
    SimVehicle* carrier = WorldFindVehicle(vehicle);
    if (carrier == nullptr || passengerSeats < 0) {
        World.errors.push_back("WorldSetPassengerSeats: no vehicle " + std::to_string(vehicle));
        return;
    }
    // Going from 5 seats to 2 empties seats 2, 3 and 4. It has to happen while passengerSeats
    // still holds the old count, because WorldSeatOccupant answers 0 for a seat beyond it.
    for (std::int32_t seat = passengerSeats; seat < carrier->passengerSeats; ++seat) {
        if (SimPed* ped = WorldFindPed(WorldSeatOccupant(vehicle, seat))) {
            SimWorld::Unseat(*ped);
            ped->position = SimWorld::GroundBelow(*carrier);
        }
    }
    carrier->passengerSeats = passengerSeats;
    // One slot more than the passenger seats, for the driver. Those who remain keep their places
    // and added seats start empty.
    carrier->occupants.resize(static_cast<std::size_t>(passengerSeats + 1), 0);
}

void WorldKillPed(std::int32_t ped) {
    SimPed* dying = WorldFindPed(ped);
    if (dying == nullptr) {
        World.errors.push_back("WorldKillPed: no ped " + std::to_string(ped));
        return;
    }
    dying->alive = false;
    WorldLog(WorldEntityName(ped) + " dies");
}

void WorldRemoveByHost(std::int32_t entity) {
    const bool isPed = WorldFindPed(entity) != nullptr;
    if (entity == World.playerPed || (!isPed && WorldFindVehicle(entity) == nullptr)) {
        World.errors.push_back("WorldRemoveByHost: the host removes no " + WorldEntityName(entity));
        return;
    }
    WorldLog("the host removes " + WorldEntityName(entity));
    if (isPed) {
        RemovePed(entity, "removed by the host");
    } else {
        RemoveVehicle(entity, "", "removed by the host");
    }
}

std::int32_t WorldGiveHandleToNewPed(std::int32_t handle, const char* label, SimVector position) {
    if (World.goneHandles.erase(handle) == 0) {
        World.errors.push_back("WorldGiveHandleToNewPed: " + std::to_string(handle) +
                               " is not a number gone");
        return 0;
    }
    AddPed(handle, label, "sim_ped_crew");
    SimPed& ped = World.peds.at(handle);
    ped.position = position;
    ped.numberReused = true;
    WorldLog("the host gives number " + std::to_string(handle) + " to a new " + label);
    return handle;
}

SimPed* WorldFindPed(std::int32_t handle) {
    const auto found = World.peds.find(handle);
    return found != World.peds.end() ? &found->second : nullptr;
}

SimVehicle* WorldFindVehicle(std::int32_t handle) {
    const auto found = World.vehicles.find(handle);
    return found != World.vehicles.end() ? &found->second : nullptr;
}

// Needs the player that WorldReset creates; at() throws when the ped is not in the map.
SimPed& WorldPlayer() {
    return World.peds.at(World.playerPed);
}

// The answer 0 does not tell an empty seat from a missing vehicle or seat.
std::int32_t WorldSeatOccupant(std::int32_t vehicle, std::int32_t seat) {
    const SimVehicle* carrier = WorldFindVehicle(vehicle);
    if (carrier == nullptr || !SimWorld::IsSeat(*carrier, seat)) {
        return 0;
    }
    return carrier->occupants[static_cast<std::size_t>(seat + 1)];
}
