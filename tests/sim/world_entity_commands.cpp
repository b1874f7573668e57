// The host commands that ask about the player, peds and vehicles and change them: where they
// are, whether they still exist, who sits where, doors, seating, creation and deletion.
#include <string>

#include "world.h"
#include "world_command_words.h"
#include "world_internal.h"

namespace SimWorld {

// The handle comes straight from World.playerPed and no argument is read. The handlers below look
// their entities up by handle afresh at each call, so they hold no pointer into World between
// calls.
void PlayerPedId(Args, Result result) {
    ReturnInt(result, World.playerPed);
}

void PlayerId(Args, Result result) {
    ReturnInt(result, World.playerId);
}

// The second argument asks for the last vehicle, but it counts only while the ped sits in none.
// With vehicle 0 and lastVehicle 12 the answer is 12 when it is true and 0 when it is false; a
// seated ped gets its present vehicle either way. For an unknown ped nothing is written to the
// result.
void GetVehiclePedIsIn(Args args, Result result) {
    const SimPed* ped = WorldFindPed(Int(args, 0));
    if (ped != nullptr) {
        ReturnInt(result, Bool(args, 1) && ped->vehicle == 0 ? ped->lastVehicle : ped->vehicle);
    }
}

void GetEntityCoords(Args args, Result result) {
    ReturnVector(result, EntityPosition(Int(args, 0)));
}

// The offset is added along the world's axes; the entity's heading plays no part. From (10, 20,
// 30) an offset of (0, 5, -2) gives (10, 25, 28).
void GetOffsetFromEntityInWorldCoords(Args args, Result result) {
    const SimVector at = EntityPosition(Int(args, 0));
    ReturnVector(result, SimVector{at.x + Float(args, 1), at.y + Float(args, 2), at.z + Float(args, 3)});
}

// A seated ped answers with its vehicle's height. Without a carrier, as for a ped on foot, the
// answer is 0.
void GetEntityHeightAboveGround(Args args, Result result) {
    const SimVehicle* carrier = CarrierOf(Int(args, 0));
    ReturnFloat(result, carrier != nullptr ? carrier->heightAboveGround : 0.0f);
}

void GetEntitySpeed(Args args, Result result) {
    const SimVehicle* carrier = CarrierOf(Int(args, 0));
    ReturnFloat(result, carrier != nullptr ? carrier->speed : 0.0f);
}

void GetEntityModel(Args args, Result result) {
    ReturnUnsigned(result, EntityModel(Int(args, 0)));
}

// The host's command is about peds; a vehicle handed to it is a mistake of the caller's.
void IsPedDeadOrDying(Args args, Result result) {
    const std::int32_t handle = Int(args, 0);
    if (WorldFindVehicle(handle) != nullptr) {
        World.errors.push_back("IS_PED_DEAD_OR_DYING was handed " + WorldEntityName(handle) + ", not a ped");
    }
    // The question is answered even after the misuse was recorded, so the script runs on and the
    // test finds the error afterwards.
    ReturnBool(result, IsEntityDead(handle));
}

// The one question about a handle that names nothing which is no misuse: it is how a script learns
// that the host has removed the entity.
void DoesEntityExist(Args args, Result result) {
    const std::int32_t handle = Int(args, 0);
    ReturnBool(result, WorldFindPed(handle) != nullptr || WorldFindVehicle(handle) != nullptr);
}

// Takes the entity over for the script, the one way to make DELETE_ENTITY remove an entity the
// script did not create; a vehicle taken over is no longer the ambient population's. The player's
// ped is the game's and never the script's.
void SetEntityAsMissionEntity(Args args, Result) {
    const std::int32_t handle = Int(args, 0);
    if (handle == World.playerPed && handle != 0) {
        World.errors.push_back("the player's ped was handed to SET_ENTITY_AS_MISSION_ENTITY");
        return;
    }
    if (SimPed* ped = WorldFindPed(handle)) {
        ped->ownedByScript = true;
    } else if (SimVehicle* vehicle = WorldFindVehicle(handle)) {
        vehicle->ownedByScript = true;
        vehicle->ambientPopulation = false;
    } else {
        WorldLog("SET_ENTITY_AS_MISSION_ENTITY of " + WorldEntityName(handle) + " takes over nothing");
        return;
    }
    WorldLog("takes over " + WorldEntityName(handle));
}

// The host deletes only what the script owns; for anything else it lets go of the handle and the
// entity stays where it is: a helicopter in the air with nobody at the controls, a body in a seat.
void DeleteEntity(Args args, Result) {
    const std::int32_t handle = ReadVariable(args, 0);
    const SimPed* ped = WorldFindPed(handle);
    const SimVehicle* vehicle = WorldFindVehicle(handle);
    if (handle == World.playerPed && handle != 0) {
        World.errors.push_back("the player's ped was handed to DELETE_ENTITY");
    } else if (const auto gone = World.goneHandles.find(handle); gone != World.goneHandles.end()) {
        World.errors.push_back("DELETE_ENTITY was handed " + std::to_string(handle) + ", " + gone->second);
    } else if ((ped != nullptr && !ped->ownedByScript) || (vehicle != nullptr && !vehicle->ownedByScript)) {
        World.errors.push_back(
            "DELETE_ENTITY of " + WorldEntityName(handle) +
            ", which the script does not own, only let go of the handle: it stays where it is");
        WorldLog("DELETE_ENTITY lets go of " + WorldEntityName(handle) + ", which stays");
    } else if (ped != nullptr) {
        DeletePed(handle);
    } else if (vehicle != nullptr) {
        DeleteVehicle(handle);
    } else {
        WorldLog("DELETE_ENTITY of " + WorldEntityName(handle) + " deletes nothing");
    }
    WriteVariable(args, 0, 0);
}

// An unknown vehicle has a permission word of 0, so the bit test answers false for it.
void DoesVehicleAllowRappel(Args args, Result result) {
    ReturnBool(result, (WorldRappelPermissionWord(Int(args, 0)) & WorldRappelPermissionBit) != 0);
}

// reportedPassengerSeats, when set, replaces the real number in this answer only: with 5 passenger
// seats and a reported 3 the script is told 3, and with nothing reported it is told 5.
void GetVehicleMaxNumberOfPassengers(Args args, Result result) {
    const SimVehicle* vehicle = WorldFindVehicle(Int(args, 0));
    ReturnInt(result,
              vehicle == nullptr ? 0 : vehicle->reportedPassengerSeats.value_or(vehicle->passengerSeats));
}

// A seat the vehicle lacks is no free seat.
void IsVehicleSeatFree(Args args, Result result) {
    const SimVehicle* vehicle = WorldFindVehicle(Int(args, 0));
    const std::int32_t seat = Int(args, 1);
    ReturnBool(result,
               vehicle != nullptr && IsSeat(*vehicle, seat) && WorldSeatOccupant(vehicle->handle, seat) == 0);
}

// Asked about a free seat of a vehicle of its ambient population, the host fills the seat with a
// ped of its own and answers that one: someone the player never saw board, who then sits in the
// way of the ropes or at the controls.
void GetPedInVehicleSeat(Args args, Result result) {
    const std::int32_t handle = Int(args, 0);
    const std::int32_t seat = Int(args, 1);
    SimVehicle* vehicle = WorldFindVehicle(handle);
    if (vehicle != nullptr && vehicle->ambientPopulation && IsSeat(*vehicle, seat) &&
        WorldSeatOccupant(handle, seat) == 0) {
        const std::int32_t created = WorldCreatePed("ambient passenger", "sim_ped_crew");
        if (created != 0) {
            SeatPed(World.peds.at(created), *vehicle, seat, nullptr);
            World.errors.push_back("GET_PED_IN_VEHICLE_SEAT about " + SeatName(seat) + " of " +
                                   WorldEntityName(handle) + ", which was free, made the host create " +
                                   WorldEntityName(created) + " there");
            WorldLog("the host creates " + WorldEntityName(created) + " in " + SeatName(seat) + " of " +
                     WorldEntityName(handle));
        }
    }
    ReturnInt(result, WorldSeatOccupant(handle, seat));
}

void SetVehicleDoorOpen(Args args, Result) {
    SimVehicle* vehicle = WorldFindVehicle(Int(args, 0));
    const std::int32_t door = Int(args, 1);
    // doorsOpen keeps one bit for each door, and shifting a 32-bit one by a negative count or by
    // 32 and more is undefined, hence the range 0 to 31. Door 2 sets bit value 4, so a mask of 1
    // becomes 5; opening an open door changes nothing.
    if (vehicle == nullptr || door < 0 || door > 31) {
        WorldLog("door " + std::to_string(door) + " of " + WorldEntityName(Int(args, 0)) + " cannot open");
        return;
    }
    vehicle->doorsOpen |= 1u << door;
    WorldLog(WorldEntityName(vehicle->handle) + " opens door " + std::to_string(door));
}

void SetPedIntoVehicle(Args args, Result) {
    SimPed* ped = WorldFindPed(Int(args, 0));
    SimVehicle* vehicle = WorldFindVehicle(Int(args, 1));
    const std::int32_t seat = Int(args, 2);
    // IsSeat takes a reference, so both null tests have to come before it.
    if (ped == nullptr || vehicle == nullptr || !IsSeat(*vehicle, seat)) {
        WorldLog(WorldEntityName(Int(args, 0)) + " cannot be put into " + SeatName(seat) + " of " +
                 WorldEntityName(Int(args, 1)));
        return;
    }
    // Passing the command's name makes SeatPed record it as misuse when somebody is pushed out of
    // the seat.
    SeatPed(*ped, *vehicle, seat, "SET_PED_INTO_VEHICLE");
    WorldLog(WorldEntityName(ped->handle) + " takes " + SeatName(seat) + " of " +
             WorldEntityName(vehicle->handle));
}

// The model has to be loaded already, so a script requests it and waits until HasModelLoaded says
// yes. Argument 1 is not read. On each failure the function returns without writing a result.
void CreatePedInsideVehicle(Args args, Result result) {
    SimVehicle* vehicle = WorldFindVehicle(Int(args, 0));
    const std::uint32_t modelHash = Unsigned(args, 2);
    const std::int32_t seat = Int(args, 3);
    const auto model = World.models.find(modelHash);
    if (vehicle == nullptr || model == World.models.end() || !model->second.loaded ||
        !IsSeat(*vehicle, seat)) {
        WorldLog("cannot create a " + ModelName(modelHash) + " ped in " + SeatName(seat) + " of " +
                 WorldEntityName(Int(args, 0)));
        return;
    }
    const std::int32_t handle =
        WorldCreatePed(model->second.name == "s_m_y_pilot_01" ? "pilot" : "ped", model->second.name.c_str());
    if (handle == 0) {
        return;
    }
    SimPed& created = World.peds.at(handle);
    // Ownership from the start lets DeleteEntity remove this ped without SetEntityAsMissionEntity
    // being called first.
    created.ownedByScript = true;
    SeatPed(created, *vehicle, seat, "CREATE_PED_INSIDE_VEHICLE");
    WorldLog("creates " + WorldEntityName(handle) + " in " + SeatName(seat) + " of " +
             WorldEntityName(vehicle->handle));
    ReturnInt(result, handle);
}

void SetBlockingOfNonTemporaryEvents(Args args, Result) {
    if (SimPed* ped = WorldFindPed(Int(args, 0))) {
        ped->blocksNonTemporaryEvents = Bool(args, 1);
    }
}

} // namespace SimWorld
