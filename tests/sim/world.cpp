#include "world.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "sim_host.h"
#include "sim_platform.h"

SimWorldState World;

namespace {

// Host memory layout the probes walk (offsets in bytes).
constexpr std::size_t ObjectRecordPointer = 32;
constexpr std::size_t PermissionWord = HOST_RAPPEL_FLAG_OFFSET + 4;
constexpr std::size_t ObjectWeaponBlock = HOST_WEAPON_BLOCK_OFFSET;
constexpr std::size_t BlockSlots = 104;
constexpr std::size_t BlockSlotCount = 276;
constexpr std::size_t SlotFirstLink = 24;
constexpr std::size_t LinkSecondLink = 24;
constexpr std::size_t HolderWeaponInfo = 64;
constexpr std::size_t InfoHash = 16;
constexpr std::size_t InfoFirstCode = 32;
constexpr std::size_t InfoSecondCode = 84;
constexpr std::size_t InfoIndexedWord = 680;

constexpr std::size_t ObjectBytes = ObjectWeaponBlock + 40;
constexpr std::size_t RecordBytes = PermissionWord + 60;
constexpr std::size_t BlockBytes = BlockSlotCount + 12;
constexpr std::size_t SlotBytes = SlotFirstLink + 8;
constexpr std::size_t LinkBytes = HolderWeaponInfo + 8;
constexpr std::size_t WeaponInfoBytes = InfoIndexedWord + 8;
constexpr std::size_t ArenaBytes = std::size_t{1} << 20;

// Bits of the permission word that belong to the host and must survive the plugin's write.
constexpr std::uint32_t PermissionWordOtherBits = 0x00010001;

struct ModelSeed {
    const char* name;
    bool isHeli;
    std::int32_t passengerSeats;
    int loadFrames;
};

constexpr ModelSeed ModelSeeds[] = {
    {"sim_heli_transport", true, 5, 0}, {"sim_heli_gunship", true, 3, 0}, {"sim_heli_scout", true, 1, 0},
    {"sim_van", false, 3, 0},           {"sim_ped_player", false, 0, 0},  {"sim_ped_crew", false, 0, 0},
    {"s_m_y_pilot_01", false, 0, 3},
};

struct WeaponSeed {
    const char* name; // null: a null element of the host's table
    std::int32_t firstClassCode;
    std::int32_t secondClassCode;
    bool indexed;
};

constexpr WeaponSeed WeaponSeeds[] = {
    {"heli_cannon", 3, 0, true},     {"sim_rifle", 1, 1, true},       {"heli_rockets", 0, 4, true},
    {nullptr, 0, 0, false},          {"heli_autocannon", 1, 2, true}, {"heli_homing_rockets", 5, 1, true},
    {"heli_dummy_gun", 3, 0, false},
};

// ---- The arena ---------------------------------------------------------------------------

struct ArenaState {
    std::vector<std::uint64_t> words = std::vector<std::uint64_t>(ArenaBytes / sizeof(std::uint64_t));
    std::size_t used = 0;
};

ArenaState& Arena() {
    static ArenaState arena;
    return arena;
}

std::uint8_t* ArenaBase() {
    return reinterpret_cast<std::uint8_t*>(Arena().words.data());
}

void ClearArena() {
    std::fill(Arena().words.begin(), Arena().words.end(), 0);
    Arena().used = 0;
}

std::uint8_t* ArenaAllocate(std::size_t bytes) {
    const std::size_t rounded = (bytes + 15) & ~std::size_t{15};
    if (Arena().used + rounded > ArenaBytes) {
        World.errors.push_back("the world's host memory arena is full");
        return nullptr;
    }
    std::uint8_t* block = ArenaBase() + Arena().used;
    Arena().used += rounded;
    return block;
}

void Store64(std::uint8_t* at, std::uint64_t value) {
    std::memcpy(at, &value, sizeof value);
}
void Store32(std::uint8_t* at, std::uint32_t value) {
    std::memcpy(at, &value, sizeof value);
}
std::uint32_t Load32(const std::uint8_t* at) {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
std::uint64_t AddressOf(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

void PublishObject(std::int32_t handle, const void* object) {
    if (World.pool == nullptr || handle <= 0 || static_cast<std::uint32_t>(handle) >= WorldPoolSize) {
        return;
    }
    Store64(reinterpret_cast<std::uint8_t*>(World.pool->objects) + 8 * static_cast<std::size_t>(handle),
            AddressOf(object));
}

void PublishToImage() {
    if (World.poolSlot != nullptr) {
        *World.poolSlot = World.pool;
    }
    if (World.weaponTable != nullptr) {
        World.weaponTable->records = World.weaponInfoArray;
        World.weaponTable->count = World.weaponInfoCount;
    }
}

void BuildPool() {
    std::uint8_t* objects = ArenaAllocate(8 * WorldPoolSize);
    World.pool = new (ArenaAllocate(sizeof(HostEntityPool)))
        HostEntityPool{WorldPoolSize, 0, reinterpret_cast<void**>(objects)};
}

void BuildWeaponInfoTable() {
    constexpr std::size_t count = sizeof WeaponSeeds / sizeof WeaponSeeds[0];
    std::uint8_t* array = ArenaAllocate(8 * count);
    World.weaponInfoArray = reinterpret_cast<void**>(array);
    World.weaponInfoCount = static_cast<std::uint16_t>(count);
    for (std::size_t i = 0; i < count; ++i) {
        const WeaponSeed& seed = WeaponSeeds[i];
        if (seed.name == nullptr) {
            continue;
        }
        SimWeaponInfo info{seed.name,           WorldHash(seed.name),
                           seed.firstClassCode, seed.secondClassCode,
                           seed.indexed,        ArenaAllocate(WeaponInfoBytes)};
        Store32(info.record + InfoHash, info.hash);
        Store32(info.record + InfoFirstCode, static_cast<std::uint32_t>(info.firstClassCode));
        Store32(info.record + InfoSecondCode, static_cast<std::uint32_t>(info.secondClassCode));
        Store32(info.record + InfoIndexedWord, info.indexed ? 1u : 0u);
        Store64(array + 8 * i, AddressOf(info.record));
        World.weaponInfos.push_back(std::move(info));
    }
}

void BuildModels() {
    for (const ModelSeed& seed : ModelSeeds) {
        SimModel model;
        model.name = seed.name;
        model.isHeli = seed.isHeli;
        model.passengerSeats = seed.passengerSeats;
        model.loadFrames = seed.loadFrames;
        model.loaded = seed.loadFrames == 0;
        World.models[WorldHash(seed.name)] = model;
    }
}

// ---- Names for the log ------------------------------------------------------------------

std::string ModelName(std::uint32_t hash) {
    const auto found = World.models.find(hash);
    if (found != World.models.end()) {
        return found->second.name;
    }
    char text[24];
    std::snprintf(text, sizeof text, "model 0x%08" PRIX32, hash);
    return text;
}

std::string WeaponName(std::uint32_t hash) {
    for (const SimWeaponInfo& info : World.weaponInfos) {
        if (info.hash == hash) {
            return info.name;
        }
    }
    char text[24];
    std::snprintf(text, sizeof text, "weapon 0x%08" PRIX32, hash);
    return text;
}

std::string FormatVector(SimVector v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return text;
}

std::string SeatName(std::int32_t seat) {
    return seat == WorldDriverSeat ? "the driver's seat" : "seat " + std::to_string(seat);
}

std::string Joined(const std::vector<std::string>& pieces) {
    std::string text;
    for (const std::string& piece : pieces) {
        text += piece;
    }
    return text;
}

// ---- Entities ---------------------------------------------------------------------------

bool IsHeliModel(std::uint32_t model) {
    const auto found = World.models.find(model);
    return found != World.models.end() && found->second.isHeli;
}

std::int32_t NewHandle() {
    if (static_cast<std::uint32_t>(World.nextHandle) >= WorldPoolSize) {
        World.errors.push_back("the world's entity pool is full");
        return 0;
    }
    return World.nextHandle++;
}

SimVector GroundBelow(const SimVehicle& vehicle) {
    return SimVector{vehicle.position.x, vehicle.position.y, vehicle.position.z - vehicle.heightAboveGround};
}

void Unseat(SimPed& ped) {
    if (ped.vehicle == 0) {
        return;
    }
    SimVehicle* vehicle = WorldFindVehicle(ped.vehicle);
    if (vehicle != nullptr) {
        const std::size_t index = static_cast<std::size_t>(ped.seat + 1);
        if (index < vehicle->occupants.size() && vehicle->occupants[index] == ped.handle) {
            vehicle->occupants[index] = 0;
        }
    }
    ped.lastVehicle = ped.vehicle;
    ped.vehicle = 0;
}

void TakeVehicleWeapon(SimPed& ped, const SimVehicle& vehicle) {
    if (vehicle.weapons.empty()) {
        return;
    }
    if (std::find(vehicle.weapons.begin(), vehicle.weapons.end(), ped.currentVehicleWeapon) ==
        vehicle.weapons.end()) {
        ped.currentVehicleWeapon = vehicle.defaultWeapon;
    }
}

bool IsSeat(const SimVehicle& vehicle, std::int32_t seat) {
    return seat >= WorldDriverSeat && seat < vehicle.passengerSeats;
}

// A push-out the plugin caused: the host throws the occupant out of the seat, in the air
// from however high the vehicle is. Recorded apart and as a host misuse, so that every scenario
// fails on it.
void RecordPushOut(const SimPed& pushed, const SimVehicle& vehicle, std::int32_t seat, const char* command) {
    World.pushOuts.push_back(
        SimPushOut{World.timeMs, pushed.handle, vehicle.handle, seat, vehicle.heightAboveGround, command});
    char height[32];
    std::snprintf(height, sizeof height, "%.1f", static_cast<double>(vehicle.heightAboveGround));
    World.errors.push_back(std::string(command) + " pushed " + WorldEntityName(pushed.handle) + " out of " +
                           SeatName(seat) + " of " + WorldEntityName(vehicle.handle) + ", " + height +
                           " m above the ground");
}

// Seats the ped; whoever sat there is pushed out and stands on the ground below. command names
// the host command that seated it, or is null while a test builds its scene.
void SeatPed(SimPed& ped, SimVehicle& vehicle, std::int32_t seat, const char* command) {
    const std::size_t index = static_cast<std::size_t>(seat + 1);
    const std::int32_t occupant = vehicle.occupants[index];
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
        if (const SimVehicle* vehicle = WorldFindVehicle(ped->vehicle)) {
            return vehicle->position;
        }
        return ped->position;
    }
    return SimVector{};
}

// The vehicle an entity's height and speed are those of: itself, or the one a ped sits in.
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
    return true;
}

void DeletePed(std::int32_t handle) {
    SimPed& ped = World.peds.at(handle);
    Unseat(ped);
    WorldLog("deletes " + WorldEntityName(handle));
    PublishObject(handle, nullptr);
    World.peds.erase(handle);
}

void DeleteVehicle(std::int32_t handle) {
    SimVehicle& vehicle = World.vehicles.at(handle);
    WorldLog("deletes " + WorldEntityName(handle));
    for (auto& [pedHandle, ped] : World.peds) {
        if (ped.vehicle == handle) {
            Unseat(ped);
            ped.position = GroundBelow(vehicle);
        }
        if (ped.rappellingFrom == handle) {
            ped.rappellingFrom = 0;
            ped.position = GroundBelow(vehicle);
        }
    }
    PublishObject(handle, nullptr);
    World.vehicles.erase(handle);
}

// ---- Sequences --------------------------------------------------------------------------

std::string DescribeTask(const SimTask& task) {
    if (task.kind == "heli mission") {
        return "mission " + std::to_string(task.mission.missionType) + " to " +
               FormatVector(task.mission.destination);
    }
    if (task.kind == "warp into vehicle") {
        return "warp into " + SeatName(task.seat) + " of " + WorldEntityName(task.vehicle);
    }
    return task.kind;
}

// Gives a ped an order, or files it into the open sequence when the ped is 0.
void GiveTask(std::int32_t pedHandle, const SimTask& task) {
    if (pedHandle == 0) {
        if (World.openSequence == 0) {
            WorldLog("an order for nobody is ignored: " + DescribeTask(task));
            return;
        }
        World.sequences[World.openSequence].tasks.push_back(task);
        return;
    }
    SimPed* ped = WorldFindPed(pedHandle);
    if (ped == nullptr) {
        WorldLog("an order for " + WorldEntityName(pedHandle) + " is ignored: " + DescribeTask(task));
        return;
    }
    ped->tasks.push_back(task);
    if (task.kind == "heli mission") {
        ped->missions.push_back(task.mission);
    }
}

// A landing sequence plays out after a while: the aircraft sets down at the mission's point
// and the ped warps where the sequence says, unless the ped has had other orders since.
void PlayOutSequence(std::int32_t pedHandle, const std::vector<SimTask>& tasks, std::size_t taskCount) {
    SimPed* ped = WorldFindPed(pedHandle);
    if (ped == nullptr || ped->tasks.size() != taskCount) {
        return;
    }
    for (const SimTask& task : tasks) {
        if (task.kind == "heli mission" && task.mission.missionType == 4) {
            if (SimVehicle* aircraft = WorldFindVehicle(task.mission.aircraft)) {
                const SimVector ground = GroundBelow(*aircraft);
                aircraft->position =
                    SimVector{task.mission.destination.x, task.mission.destination.y, ground.z};
                aircraft->heightAboveGround = 0.0f;
                aircraft->speed = 0.0f;
                WorldLog(WorldEntityName(aircraft->handle) + " has landed at " +
                         FormatVector(aircraft->position));
            }
        } else if (task.kind == "warp into vehicle") {
            SimVehicle* vehicle = WorldFindVehicle(task.vehicle);
            if (vehicle != nullptr && IsSeat(*vehicle, task.seat)) {
                SeatPed(*ped, *vehicle, task.seat, "TASK_WARP_PED_INTO_VEHICLE");
                WorldLog(WorldEntityName(pedHandle) + " moves to " + SeatName(task.seat));
            }
        }
    }
}

// ---- Command arguments and results ---------------------------------------------------------

std::int32_t Int(const std::uint64_t* args, std::size_t i) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(args[i]));
}
std::uint32_t Unsigned(const std::uint64_t* args, std::size_t i) {
    return static_cast<std::uint32_t>(args[i]);
}
bool Bool(const std::uint64_t* args, std::size_t i) {
    return static_cast<std::uint32_t>(args[i]) != 0;
}
float Float(const std::uint64_t* args, std::size_t i) {
    const std::uint32_t bits = static_cast<std::uint32_t>(args[i]);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
const char* Text(const std::uint64_t* args, std::size_t i) {
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(args[i]));
}
std::int32_t ReadVariable(const std::uint64_t* args, std::size_t i) {
    std::int32_t value;
    std::memcpy(&value, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(args[i])), sizeof value);
    return value;
}
void WriteVariable(const std::uint64_t* args, std::size_t i, std::uint32_t value) {
    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(args[i])), &value, sizeof value);
}

void ReturnInt(std::uint64_t* result, std::int32_t value) {
    result[0] = static_cast<std::uint32_t>(value);
}
void ReturnUnsigned(std::uint64_t* result, std::uint32_t value) {
    result[0] = value;
}
void ReturnBool(std::uint64_t* result, bool value) {
    result[0] = value ? 1u : 0u;
}
std::uint64_t FloatWord(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
void ReturnFloat(std::uint64_t* result, float value) {
    result[0] = FloatWord(value);
}
void ReturnVector(std::uint64_t* result, SimVector value) {
    result[0] = FloatWord(value.x);
    result[1] = FloatWord(value.y);
    result[2] = FloatWord(value.z);
}

// ---- The commands -------------------------------------------------------------------------

using Args = const std::uint64_t*;
using Result = std::uint64_t*;

void PlayerPedId(Args, Result result) {
    ReturnInt(result, World.playerPed);
}

void PlayerId(Args, Result result) {
    ReturnInt(result, World.playerId);
}

void GetVehiclePedIsIn(Args args, Result result) {
    const SimPed* ped = WorldFindPed(Int(args, 0));
    if (ped != nullptr) {
        ReturnInt(result, Bool(args, 1) && ped->vehicle == 0 ? ped->lastVehicle : ped->vehicle);
    }
}

void IsControlPressed(Args args, Result result) {
    ReturnBool(result, Int(args, 0) == 0 && WorldIsControlPressed(Int(args, 1)));
}

void IsControlJustReleased(Args args, Result result) {
    ReturnBool(result, Int(args, 0) == 0 && WorldIsControlJustReleased(Int(args, 1)));
}

void GetEntityPlayerIsFreeAimingAt(Args args, Result result) {
    const bool aiming =
        Int(args, 0) == World.playerId && World.aimTarget != 0 && !IsEntityDead(World.aimTarget);
    if (aiming) {
        WriteVariable(args, 1, static_cast<std::uint32_t>(World.aimTarget));
    }
    ReturnBool(result, aiming);
}

void GetEntityCoords(Args args, Result result) {
    ReturnVector(result, EntityPosition(Int(args, 0)));
}

void GetOffsetFromEntityInWorldCoords(Args args, Result result) {
    const SimVector at = EntityPosition(Int(args, 0));
    ReturnVector(result, SimVector{at.x + Float(args, 1), at.y + Float(args, 2), at.z + Float(args, 3)});
}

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

void IsThisModelAHeli(Args args, Result result) {
    ReturnBool(result, IsHeliModel(Unsigned(args, 0)));
}

void IsEntityDeadCommand(Args args, Result result) {
    ReturnBool(result, IsEntityDead(Int(args, 0)));
}

void DeleteEntity(Args args, Result) {
    const std::int32_t handle = ReadVariable(args, 0);
    if (handle == World.playerPed && handle != 0) {
        World.errors.push_back("the player's ped was handed to DELETE_ENTITY");
    } else if (World.peds.count(handle) != 0) {
        DeletePed(handle);
    } else if (World.vehicles.count(handle) != 0) {
        DeleteVehicle(handle);
    } else {
        WorldLog("DELETE_ENTITY of " + WorldEntityName(handle) + " deletes nothing");
    }
    WriteVariable(args, 0, 0);
}

void DoesVehicleAllowRappel(Args args, Result result) {
    ReturnBool(result, (WorldRappelPermissionWord(Int(args, 0)) & WorldRappelPermissionBit) != 0);
}

void GetVehicleMaxNumberOfPassengers(Args args, Result result) {
    const SimVehicle* vehicle = WorldFindVehicle(Int(args, 0));
    ReturnInt(result,
              vehicle == nullptr ? 0 : vehicle->reportedPassengerSeats.value_or(vehicle->passengerSeats));
}

void GetPedInVehicleSeat(Args args, Result result) {
    ReturnInt(result, WorldSeatOccupant(Int(args, 0), Int(args, 1)));
}

void SetVehicleDoorOpen(Args args, Result) {
    SimVehicle* vehicle = WorldFindVehicle(Int(args, 0));
    const std::int32_t door = Int(args, 1);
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
    if (ped == nullptr || vehicle == nullptr || !IsSeat(*vehicle, seat)) {
        WorldLog(WorldEntityName(Int(args, 0)) + " cannot be put into " + SeatName(seat) + " of " +
                 WorldEntityName(Int(args, 1)));
        return;
    }
    SeatPed(*ped, *vehicle, seat, "SET_PED_INTO_VEHICLE");
    WorldLog(WorldEntityName(ped->handle) + " takes " + SeatName(seat) + " of " +
             WorldEntityName(vehicle->handle));
}

void DoesVehicleHaveWeapons(Args args, Result result) {
    const SimVehicle* vehicle = WorldFindVehicle(Int(args, 0));
    ReturnBool(result, vehicle != nullptr && !vehicle->weapons.empty());
}

void IsAnyPedRappellingFromHeli(Args args, Result result) {
    const std::int32_t heli = Int(args, 0);
    bool any = false;
    for (const auto& [handle, ped] : World.peds) {
        any = any || (heli != 0 && ped.rappellingFrom == heli);
    }
    ReturnBool(result, any);
}

void TaskRappelFromHeli(Args args, Result) {
    const std::int32_t handle = Int(args, 0);
    SimPed* ped = WorldFindPed(handle);
    if (ped == nullptr) {
        WorldLog("a rappel order for " + WorldEntityName(handle) + " is ignored");
        return;
    }
    ped->tasks.push_back(SimTask{"rappel", {}, ped->vehicle, ped->seat});
    SimVehicle* heli = WorldFindVehicle(ped->vehicle);
    std::string refusal;
    if (!ped->alive) {
        refusal = "is dead";
    } else if (heli == nullptr || !IsHeliModel(heli->model)) {
        refusal = "is not in a helicopter";
    } else if (ped->seat == WorldDriverSeat) {
        refusal = "sits in the driver's seat";
    } else if ((WorldRappelPermissionWord(heli->handle) & WorldRappelPermissionBit) == 0) {
        refusal = "is in a helicopter that does not allow rappelling";
    }
    if (!refusal.empty()) {
        WorldLog(WorldEntityName(handle) + " cannot rappel: " + refusal);
        return;
    }
    const std::int32_t seat = ped->seat;
    Unseat(*ped);
    ped->rappellingFrom = heli->handle;
    ped->landsAtMs = World.timeMs + World.rappelDurationMs;
    ++ped->rappelCount;
    WorldLog(WorldEntityName(handle) + " rappels from " + SeatName(seat));
}

void SetVehicleShootAtTarget(Args args, Result) {
    const SimShootOrder order{Int(args, 0), Int(args, 1),
                              SimVector{Float(args, 2), Float(args, 3), Float(args, 4)}, World.timeMs};
    World.shootOrders.push_back(order);
    WorldLog(WorldEntityName(order.driver) + " fires at " + FormatVector(order.target) +
             (order.entity != 0 ? ", at " + WorldEntityName(order.entity) : std::string()));
}

void TaskHeliMission(Args args, Result) {
    SimTask task{"heli mission", {}, Int(args, 1), 0};
    task.mission = SimHeliMission{Int(args, 1),    Int(args, 2),
                                  Int(args, 3),    SimVector{Float(args, 4), Float(args, 5), Float(args, 6)},
                                  Int(args, 7),    Float(args, 8),
                                  Float(args, 9),  Float(args, 10),
                                  Int(args, 11),   Int(args, 12),
                                  Float(args, 13), Int(args, 14),
                                  World.timeMs};
    const std::int32_t pilot = Int(args, 0);
    GiveTask(pilot, task);
    if (pilot != 0 && WorldFindPed(pilot) != nullptr) {
        WorldLog(WorldEntityName(pilot) + " flies mission " + std::to_string(task.mission.missionType) +
                 " around " + WorldEntityName(task.mission.targetPed) + " at " +
                 FormatVector(task.mission.destination));
    }
}

void SetCurrentPedVehicleWeapon(Args args, Result) {
    SimPed* ped = WorldFindPed(Int(args, 0));
    const std::uint32_t weapon = Unsigned(args, 1);
    const SimVehicle* vehicle = ped != nullptr ? WorldFindVehicle(ped->vehicle) : nullptr;
    if (vehicle == nullptr ||
        std::find(vehicle->weapons.begin(), vehicle->weapons.end(), weapon) == vehicle->weapons.end()) {
        WorldLog(WorldEntityName(Int(args, 0)) + " cannot select " + WeaponName(weapon));
        return;
    }
    ped->currentVehicleWeapon = weapon;
    WorldLog(WorldEntityName(ped->handle) + " selects " + WeaponName(weapon));
}

void GetCurrentPedVehicleWeapon(Args args, Result result) {
    const SimPed* ped = WorldFindPed(Int(args, 0));
    const SimVehicle* vehicle = ped != nullptr ? WorldFindVehicle(ped->vehicle) : nullptr;
    const bool armed = vehicle != nullptr && !vehicle->weapons.empty();
    if (armed) {
        WriteVariable(args, 1, ped->currentVehicleWeapon);
    }
    ReturnBool(result, armed);
}

void SetPedFiringPattern(Args args, Result) {
    if (SimPed* ped = WorldFindPed(Int(args, 0))) {
        ped->firingPattern = Unsigned(args, 1);
    }
}

void SetBlockingOfNonTemporaryEvents(Args args, Result) {
    if (SimPed* ped = WorldFindPed(Int(args, 0))) {
        ped->blocksNonTemporaryEvents = Bool(args, 1);
    }
}

void OpenSequenceTask(Args args, Result) {
    if (World.openSequence != 0) {
        World.errors.push_back("OPEN_SEQUENCE_TASK while sequence " + std::to_string(World.openSequence) +
                               " is still open");
    }
    const std::int32_t id = World.nextSequenceId++;
    World.sequences[id] = SimSequence{};
    World.openSequence = id;
    WriteVariable(args, 0, static_cast<std::uint32_t>(id));
}

void CloseSequenceTask(Args args, Result) {
    const std::int32_t id = Int(args, 0);
    if (id == 0 || id != World.openSequence) {
        World.errors.push_back("CLOSE_SEQUENCE_TASK(" + std::to_string(id) +
                               ") of a sequence that is not open");
        return;
    }
    World.sequences[id].closed = true;
    World.openSequence = 0;
}

void TaskPerformSequence(Args args, Result) {
    const std::int32_t pedHandle = Int(args, 0);
    const auto found = World.sequences.find(Int(args, 1));
    if (found == World.sequences.end() || !found->second.closed) {
        World.errors.push_back("TASK_PERFORM_SEQUENCE of sequence " + std::to_string(Int(args, 1)) +
                               ", which is not a closed sequence");
        return;
    }
    SimPed* ped = WorldFindPed(pedHandle);
    if (ped == nullptr) {
        WorldLog("a sequence for " + WorldEntityName(pedHandle) + " is ignored");
        return;
    }
    const std::vector<SimTask> tasks = found->second.tasks;
    std::string description;
    for (const SimTask& task : tasks) {
        GiveTask(pedHandle, task);
        description += (description.empty() ? "" : ", ") + DescribeTask(task);
    }
    WorldLog(WorldEntityName(pedHandle) + " performs sequence " + std::to_string(found->first) + ": " +
             description);
    const std::size_t taskCount = ped->tasks.size();
    WorldAt(World.timeMs + World.landingDurationMs, "",
            [pedHandle, tasks, taskCount] { PlayOutSequence(pedHandle, tasks, taskCount); });
}

void ClearSequenceTask(Args args, Result) {
    const std::int32_t id = ReadVariable(args, 0);
    if (World.sequences.erase(id) == 0) {
        World.errors.push_back("CLEAR_SEQUENCE_TASK of unknown sequence " + std::to_string(id));
    }
    if (id != 0 && id == World.openSequence) {
        World.errors.push_back("CLEAR_SEQUENCE_TASK of the sequence still open");
        World.openSequence = 0;
    }
    WriteVariable(args, 0, 0);
}

void TaskShuffleToNextVehicleSeat(Args args, Result) {
    GiveTask(Int(args, 0), SimTask{"shuffle to next seat", {}, Int(args, 1), Int(args, 2)});
}

void TaskWarpPedIntoVehicle(Args args, Result) {
    const SimTask task{"warp into vehicle", {}, Int(args, 1), Int(args, 2)};
    GiveTask(Int(args, 0), task);
    SimPed* ped = WorldFindPed(Int(args, 0));
    SimVehicle* vehicle = WorldFindVehicle(task.vehicle);
    if (ped != nullptr && vehicle != nullptr && IsSeat(*vehicle, task.seat)) {
        SeatPed(*ped, *vehicle, task.seat, "TASK_WARP_PED_INTO_VEHICLE");
    }
}

void GetHashKey(Args args, Result result) {
    ReturnUnsigned(result, WorldHash(Text(args, 0)));
}

void RequestModel(Args args, Result) {
    const auto found = World.models.find(Unsigned(args, 0));
    if (found == World.models.end()) {
        WorldLog("requests " + ModelName(Unsigned(args, 0)) + ", which never loads");
        return;
    }
    SimModel& model = found->second;
    ++model.requestCount;
    if (!model.loaded && !model.requested) {
        model.requested = true;
        model.loadsAtFrame = World.frame + static_cast<std::uint64_t>(std::max(model.loadFrames, 0));
        WorldLog("requests model " + model.name);
    }
}

void HasModelLoaded(Args args, Result result) {
    const auto found = World.models.find(Unsigned(args, 0));
    ReturnBool(result, found != World.models.end() && found->second.loaded);
}

void SetModelAsNoLongerNeeded(Args args, Result) {
    const auto found = World.models.find(Unsigned(args, 0));
    if (found != World.models.end()) {
        ++found->second.releaseCount;
        WorldLog("releases model " + found->second.name);
    }
}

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
    SeatPed(World.peds.at(handle), *vehicle, seat, "CREATE_PED_INSIDE_VEHICLE");
    WorldLog("creates " + WorldEntityName(handle) + " in " + SeatName(seat) + " of " +
             WorldEntityName(vehicle->handle));
    ReturnInt(result, handle);
}

void BeginText(const std::uint64_t* args, bool isHelp, const char* command) {
    if (World.text.open) {
        World.errors.push_back(std::string(command) + " while another text command is being composed");
    }
    World.text = SimTextCommand{true, isHelp, Text(args, 0), {}};
}

void AddTextPiece(const std::uint64_t* args, const char* command) {
    if (!World.text.open) {
        World.errors.push_back(std::string(command) + " outside a text command");
        return;
    }
    World.text.pieces.emplace_back(Text(args, 0));
}

void BeginTextCommandThefeedPost(Args args, Result) {
    BeginText(args, false, "BEGIN_TEXT_COMMAND_THEFEED_POST");
}

void AddTextComponentSubstringKeyboardDisplay(Args args, Result) {
    AddTextPiece(args, "ADD_TEXT_COMPONENT_SUBSTRING_KEYBOARD_DISPLAY");
}

void AddTextComponentSubstringPlayerName(Args args, Result) {
    AddTextPiece(args, "ADD_TEXT_COMPONENT_SUBSTRING_PLAYER_NAME");
}

void ThefeedRemoveItem(Args args, Result) {
    const std::int32_t id = Int(args, 0);
    for (SimFeedItem& item : World.feed) {
        if (item.id == id && !item.removed) {
            item.removed = true;
            WorldLog("feed: removes \"" + item.text + "\"");
        }
    }
}

void EndTextCommandThefeedPostTicker(Args, Result result) {
    if (!World.text.open || World.text.isHelp) {
        World.errors.push_back("END_TEXT_COMMAND_THEFEED_POST_TICKER without a feed post being composed");
        return;
    }
    const SimFeedItem item{World.nextFeedId++, World.text.label, Joined(World.text.pieces), false,
                           World.timeMs};
    World.text = SimTextCommand{};
    World.feed.push_back(item);
    WorldLog("feed: " + item.text);
    ReturnInt(result, item.id);
}

void BeginTextCommandDisplayHelp(Args args, Result) {
    BeginText(args, true, "BEGIN_TEXT_COMMAND_DISPLAY_HELP");
}

void EndTextCommandDisplayHelp(Args args, Result) {
    if (!World.text.open || !World.text.isHelp) {
        World.errors.push_back("END_TEXT_COMMAND_DISPLAY_HELP without a help text being composed");
        return;
    }
    const SimHelpText help{World.text.label, World.text.pieces, Int(args, 3), World.timeMs};
    World.text = SimTextCommand{};
    World.help.push_back(help);
    WorldLog("help: " + Joined(help.pieces));
}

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
    {"IS_ENTITY_DEAD", IsEntityDeadCommand},
    {"DELETE_ENTITY", DeleteEntity},
    {"DOES_VEHICLE_ALLOW_RAPPEL", DoesVehicleAllowRappel},
    {"GET_VEHICLE_MAX_NUMBER_OF_PASSENGERS", GetVehicleMaxNumberOfPassengers},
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

// ---- The frame step -----------------------------------------------------------------------

void RunDueEvents() {
    for (;;) {
        auto due = World.events.end();
        for (auto it = World.events.begin(); it != World.events.end(); ++it) {
            if (it->timeMs <= World.timeMs && (due == World.events.end() || it->timeMs < due->timeMs)) {
                due = it;
            }
        }
        if (due == World.events.end()) {
            return;
        }
        SimScheduledEvent event = std::move(*due);
        World.events.erase(due);
        if (!event.description.empty()) {
            WorldLog(event.description);
        }
        event.action();
    }
}

void LandRappellers() {
    for (auto& [handle, ped] : World.peds) {
        if (ped.rappellingFrom == 0 || ped.landsAtMs > World.timeMs) {
            continue;
        }
        if (const SimVehicle* heli = WorldFindVehicle(ped.rappellingFrom)) {
            ped.position = GroundBelow(*heli);
        }
        ped.rappellingFrom = 0;
        WorldLog(WorldEntityName(handle) + " lands on the ground");
    }
}

void LoadRequestedModels() {
    for (auto& [hash, model] : World.models) {
        if (model.requested && !model.loaded && model.loadFrames > 0 && World.frame >= model.loadsAtFrame) {
            model.loaded = true;
            WorldLog("model " + model.name + " has loaded");
        }
    }
}

} // namespace

// ---- Reset and attachment -------------------------------------------------------------------

void WorldReset() {
    HostEntityPool** const poolSlot = World.poolSlot;
    HostWeaponInfoTable* const weaponTable = World.weaponTable;
    World = SimWorldState{};
    World.poolSlot = poolSlot;
    World.weaponTable = weaponTable;
    ClearArena();
    BuildPool();
    BuildWeaponInfoTable();
    BuildModels();
    World.playerPed = WorldCreatePed("player", "sim_ped_player");
    PublishToImage();
}

void WorldAttachHostImage(HostEntityPool** poolSlot, HostWeaponInfoTable* weaponTable) {
    World.poolSlot = poolSlot;
    World.weaponTable = weaponTable;
    PublishToImage();
    SimPlatform::AddRegion(ArenaBase(), ArenaBytes, true, true);
    if (weaponTable != nullptr) {
        SimPlatform::AddRegion(weaponTable, sizeof *weaponTable, true, true);
    }
}

std::uint32_t WorldHash(const char* text) {
    std::uint32_t hash = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        hash += static_cast<std::uint8_t>(std::tolower(static_cast<unsigned char>(*c)));
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    return hash;
}

// ---- Scene building ---------------------------------------------------------------------------

std::int32_t WorldCreateVehicle(const char* modelName, SimVector position, float heightAboveGround) {
    const SimModel* model = WorldFindModel(modelName);
    if (model == nullptr) {
        World.errors.push_back(std::string("WorldCreateVehicle: unknown model ") + modelName);
        return 0;
    }
    const std::int32_t handle = NewHandle();
    if (handle == 0) {
        return 0;
    }
    SimVehicle vehicle;
    vehicle.handle = handle;
    vehicle.model = WorldHash(modelName);
    vehicle.label = model->isHeli ? "helicopter" : "vehicle";
    vehicle.position = position;
    vehicle.heightAboveGround = heightAboveGround;
    vehicle.passengerSeats = model->passengerSeats;
    vehicle.occupants.assign(static_cast<std::size_t>(model->passengerSeats + 1), 0);
    vehicle.object = ArenaAllocate(ObjectBytes);
    vehicle.record = ArenaAllocate(RecordBytes);
    vehicle.weaponBlock = ArenaAllocate(BlockBytes);
    if (vehicle.object == nullptr || vehicle.record == nullptr || vehicle.weaponBlock == nullptr) {
        return 0;
    }
    Store64(vehicle.object + ObjectRecordPointer, AddressOf(vehicle.record));
    Store64(vehicle.object + ObjectWeaponBlock, AddressOf(vehicle.weaponBlock));
    Store32(vehicle.record + PermissionWord, PermissionWordOtherBits);
    PublishObject(handle, vehicle.object);
    World.vehicles[handle] = std::move(vehicle);
    return handle;
}

std::int32_t WorldCreatePed(const char* label, const char* modelName) {
    if (WorldFindModel(modelName) == nullptr) {
        World.errors.push_back(std::string("WorldCreatePed: unknown model ") + modelName);
        return 0;
    }
    const std::int32_t handle = NewHandle();
    if (handle == 0) {
        return 0;
    }
    SimPed ped;
    ped.handle = handle;
    ped.model = WorldHash(modelName);
    ped.label = label;
    ped.object = ArenaAllocate(ObjectBytes);
    PublishObject(handle, ped.object);
    World.peds[handle] = std::move(ped);
    return handle;
}

void WorldSeatPed(std::int32_t ped, std::int32_t vehicle, std::int32_t seat) {
    SimPed* seated = WorldFindPed(ped);
    SimVehicle* carrier = WorldFindVehicle(vehicle);
    if (seated == nullptr || carrier == nullptr || !IsSeat(*carrier, seat)) {
        World.errors.push_back("WorldSeatPed: no ped " + std::to_string(ped) + ", vehicle " +
                               std::to_string(vehicle) + " or seat " + std::to_string(seat));
        return;
    }
    SeatPed(*seated, *carrier, seat, nullptr);
}

void WorldSetPassengerSeats(std::int32_t vehicle, std::int32_t passengerSeats) {
    SimVehicle* carrier = WorldFindVehicle(vehicle);
    if (carrier == nullptr || passengerSeats < 0) {
        World.errors.push_back("WorldSetPassengerSeats: no vehicle " + std::to_string(vehicle));
        return;
    }
    for (std::int32_t seat = passengerSeats; seat < carrier->passengerSeats; ++seat) {
        if (SimPed* ped = WorldFindPed(WorldSeatOccupant(vehicle, seat))) {
            Unseat(*ped);
            ped->position = GroundBelow(*carrier);
        }
    }
    carrier->passengerSeats = passengerSeats;
    carrier->occupants.resize(static_cast<std::size_t>(passengerSeats + 1), 0);
}

void WorldAddVehicleWeapon(std::int32_t vehicle, const char* weaponName, bool viaSecondLink) {
    SimVehicle* carrier = WorldFindVehicle(vehicle);
    const SimWeaponInfo* info = WorldFindWeaponInfo(weaponName);
    if (carrier == nullptr || info == nullptr || carrier->weapons.size() >= WorldMaxWeaponSlots) {
        World.errors.push_back(std::string("WorldAddVehicleWeapon: cannot mount ") + weaponName);
        return;
    }
    std::uint8_t* slot = ArenaAllocate(SlotBytes);
    std::uint8_t* firstLink = ArenaAllocate(LinkBytes);
    std::uint8_t* secondLink = viaSecondLink ? ArenaAllocate(LinkBytes) : nullptr;
    if (slot == nullptr || firstLink == nullptr || (viaSecondLink && secondLink == nullptr)) {
        return;
    }
    std::uint8_t* holder = viaSecondLink ? secondLink : firstLink;
    Store64(slot + SlotFirstLink, AddressOf(firstLink));
    Store64(firstLink + LinkSecondLink, AddressOf(secondLink));
    Store64(holder + HolderWeaponInfo, AddressOf(info->record));
    const std::size_t index = carrier->weapons.size();
    Store64(carrier->weaponBlock + BlockSlots + 8 * index, AddressOf(slot));
    Store32(carrier->weaponBlock + BlockSlotCount, static_cast<std::uint32_t>(index + 1));
    carrier->weapons.push_back(info->hash);
    if (carrier->defaultWeapon == 0) {
        carrier->defaultWeapon = info->hash;
    }
}

void WorldSetRappelPermission(std::int32_t vehicle, bool allowed) {
    SimVehicle* carrier = WorldFindVehicle(vehicle);
    if (carrier == nullptr) {
        return;
    }
    const std::uint32_t word = Load32(carrier->record + PermissionWord);
    Store32(carrier->record + PermissionWord,
            allowed ? word | WorldRappelPermissionBit : word & ~WorldRappelPermissionBit);
}

std::uint32_t WorldRappelPermissionWord(std::int32_t vehicle) {
    const SimVehicle* carrier = WorldFindVehicle(vehicle);
    return carrier != nullptr ? Load32(carrier->record + PermissionWord) : 0;
}

void WorldSetModelLoading(const char* modelName, int loadFrames) {
    SimModel* model = WorldFindModel(modelName);
    if (model == nullptr) {
        World.errors.push_back(std::string("WorldSetModelLoading: unknown model ") + modelName);
        return;
    }
    model->loadFrames = loadFrames;
    model->loaded = loadFrames == 0;
    model->requested = false;
}

SimModel* WorldFindModel(const char* modelName) {
    const auto found = World.models.find(WorldHash(modelName));
    return found != World.models.end() ? &found->second : nullptr;
}

const SimWeaponInfo* WorldFindWeaponInfo(const char* weaponName) {
    for (const SimWeaponInfo& info : World.weaponInfos) {
        if (info.name == weaponName) {
            return &info;
        }
    }
    return nullptr;
}

SimPed* WorldFindPed(std::int32_t handle) {
    const auto found = World.peds.find(handle);
    return found != World.peds.end() ? &found->second : nullptr;
}

SimVehicle* WorldFindVehicle(std::int32_t handle) {
    const auto found = World.vehicles.find(handle);
    return found != World.vehicles.end() ? &found->second : nullptr;
}

SimPed& WorldPlayer() {
    return World.peds.at(World.playerPed);
}

std::int32_t WorldSeatOccupant(std::int32_t vehicle, std::int32_t seat) {
    const SimVehicle* carrier = WorldFindVehicle(vehicle);
    if (carrier == nullptr || !IsSeat(*carrier, seat)) {
        return 0;
    }
    return carrier->occupants[static_cast<std::size_t>(seat + 1)];
}

// ---- Controls, events, log ----------------------------------------------------------------------

void WorldHoldControl(std::int32_t control, std::uint64_t fromMs, std::uint64_t toMs) {
    World.controls.push_back(SimControlHold{control, fromMs, toMs});
}

void WorldReleaseControl(std::int32_t control, std::uint64_t atMs) {
    WorldHoldControl(control, atMs >= WorldFrameMs ? atMs - WorldFrameMs : 0, atMs);
}

bool WorldIsControlPressed(std::int32_t control) {
    for (const SimControlHold& hold : World.controls) {
        if (hold.control == control && hold.fromMs <= World.timeMs && World.timeMs < hold.toMs) {
            return true;
        }
    }
    return false;
}

bool WorldIsControlJustReleased(std::int32_t control) {
    for (const SimControlHold& hold : World.controls) {
        if (hold.control == control && hold.toMs <= World.timeMs && World.timeMs < hold.toMs + WorldFrameMs) {
            return true;
        }
    }
    return false;
}

void WorldAt(std::uint64_t timeMs, const std::string& description, std::function<void()> action) {
    World.events.push_back(SimScheduledEvent{timeMs, description, std::move(action)});
}

void WorldLog(const std::string& text) {
    World.log.push_back(SimLogEntry{World.timeMs, text});
}

std::string WorldLogText() {
    std::string text;
    for (const SimLogEntry& entry : World.log) {
        char time[32];
        std::snprintf(time, sizeof time, "%6.2f s  ", static_cast<double>(entry.timeMs) / 1000.0);
        text += time + entry.text + "\n";
    }
    return text;
}

std::string WorldEntityName(std::int32_t handle) {
    if (const SimPed* ped = WorldFindPed(handle)) {
        return ped->label + " " + std::to_string(handle);
    }
    if (const SimVehicle* vehicle = WorldFindVehicle(handle)) {
        return vehicle->label + " " + std::to_string(handle);
    }
    return handle == 0 ? "nobody" : "entity " + std::to_string(handle) + " (gone)";
}

const SimFeedItem* WorldStandingNotification() {
    for (auto it = World.feed.rbegin(); it != World.feed.rend(); ++it) {
        if (!it->removed) {
            return &*it;
        }
    }
    return nullptr;
}

// ---- What the simulated script hook calls -------------------------------------------------------

void WorldRunCommand(const CommandInfo& command, const std::uint64_t* args, std::uint64_t* result) {
    for (const CommandHandler& handler : CommandHandlers) {
        if (std::strcmp(handler.name, command.name) == 0) {
            handler.run(args, result);
            return;
        }
    }
    World.errors.push_back(std::string("the world cannot answer ") + command.name);
}

void WorldStepFrame() {
    ++World.frame;
    World.timeMs += WorldFrameMs;
    SimPlatform::AdvanceTickCount(WorldFrameMs);
    RunDueEvents();
    LandRappellers();
    LoadRequestedModels();
}

std::uint64_t WorldTimeMs() {
    return World.timeMs;
}

std::uint64_t WorldFrame() {
    return World.frame;
}

std::uint64_t WorldWakeFrame(std::uint32_t milliseconds) {
    const std::uint64_t frames = (milliseconds + WorldFrameMs - 1) / WorldFrameMs;
    return World.frame + std::max<std::uint64_t>(frames, 1);
}
