// The simulated world that answers the host commands: a fixed-step clock, the player, peds and
// vehicles, controls on a schedule, rappels that take time, model loading, task sequences, the
// feed and help texts, and the host memory the probes read (entity objects reachable through
// the stand-in image's pool, vehicle records with the rappel permission word, weapon blocks and
// the weapon-info table). Deterministic and portable: natively the scenario tests drive it; under
// Wine it runs in the end-to-end tests' host executable, which the stand-in script hook forwards
// the plugin's calls to.
//
// Usage: WorldReset, then attach the host image (natively WorldAttachLinkedHostImage of
// linked_host_image.h), then build the scene with the World... calls or by editing the records
// that WorldFindPed and WorldFindVehicle return. Every frame advances the world time and the platform tick
// count by WorldFrameMs. Nothing here throws; misuse of the host (a sequence closed that was never opened,
// text added outside a text command, the player's ped deleted or taken over, a ped moved, warped or
// created into a seat someone else occupies, which throws that one out, a delete of an entity the
// script does not own, which only lets go of the handle...) lands in World.errors.
//
// As in the host, a task command (TASK_*) only gives the ped its task, which the host carries out from
// its next frame on. A rappel order is the slowest of them: the host starts the rope only after a delay
// that no reference gives (World.ropeDelayMs, or a ped's own), or never, when it ignores the order; until
// then the ped keeps its seat, and IS_ANY_PED_RAPPELLING_FROM_HELI counts only peds on a rope.
// SET_PED_INTO_VEHICLE and CREATE_PED_INSIDE_VEHICLE act at once. DELETE_ENTITY deletes only an entity
// the script owns: one it created, or one it took over with SET_ENTITY_AS_MISSION_ENTITY; the scene's own
// entities are not. A deleted vehicle's occupants stay where they were, in the air if it flew: the world
// records every ped a delete of the script's left there.
//
// The host's own doings that a script must expect while it waits, each for a test to schedule with
// WorldAt: a ped dies (WorldKillPed); the host removes a ped or vehicle of its own accord
// (WorldRemoveByHost), after which its handle names nothing and any use of it but DOES_ENTITY_EXIST is
// misuse; the host gives such a number to a new ped (WorldGiveHandleToNewPed), which an order by the old
// handle then reaches. Asking GET_PED_IN_VEHICLE_SEAT about a free seat of a vehicle of the host's
// ambient population makes the host create an occupant there, as its reference says it does; and
// OPEN_SEQUENCE_TASK can leave the sequence id 0 (World.sequencesRefused). A helicopter mission whose
// heading is 0 or more, which holds the nose on that compass heading, and one around a ped who sits in
// the helicopter itself, are recorded as harm.
//
// This header is the whole world for the tests. Behind it, one file per subject: world.cpp (the
// state, the reset, the frame step), world_entities.cpp (peds, vehicles, seats, push-outs, the host's
// removals), world_entity_commands.cpp, world_weapons.cpp, world_controls.cpp (controls, aim, scheduled
// events), world_tasks.cpp (rappels, missions, sequences), world_models.cpp, world_text.cpp (feed
// and help), world_host_memory.cpp (pool, records, weapon blocks, weapon-info table),
// world_log.cpp (event log, names) and world_commands.cpp (the command table).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host_image.h"

inline constexpr std::uint64_t WorldFrameMs = 10;
inline constexpr std::int32_t WorldDriverSeat = -1;
// Entity handles are indexes into the host's pool: 1 to WorldPoolSize - 1.
inline constexpr std::uint32_t WorldPoolSize = 256;
// The weapon block holds slot pointers from +104 up to the count at +276: 21 slots.
inline constexpr std::size_t WorldMaxWeaponSlots = 21;
inline constexpr std::uint32_t WorldRappelPermissionBit = 0x80;
// A rope delay that never ends: the host ignores the rappel order.
inline constexpr std::uint64_t WorldNever = UINT64_MAX;

struct SimVector {
    float x;
    float y;
    float z;
};

struct SimHeliMission {
    std::int32_t aircraft;
    std::int32_t targetVehicle;
    std::int32_t targetPed;
    SimVector destination;
    std::int32_t missionType;
    float speed;
    float radius;
    float heading;
    std::int32_t maximumHeight;
    std::int32_t minimumHeight;
    float slowDownDistance;
    std::int32_t flags;
    std::uint64_t timeMs;
};

// One order a ped was given, directly or as part of a performed sequence.
struct SimTask {
    std::string kind; // "rappel", "heli mission", "shuffle to next seat", "warp into vehicle"
    SimHeliMission mission;
    std::int32_t vehicle;
    std::int32_t seat;
};

struct SimPed {
    std::int32_t handle = 0;
    std::uint32_t model = 0;
    std::string label; // "player", "passenger", "pilot", ...: how the log names it
    bool alive = true;
    SimVector position{};
    std::int32_t vehicle = 0; // seated in; 0 on foot or on the rope
    std::int32_t seat = 0;    // when seated: -1 the driver, passenger seats from 0
    std::int32_t lastVehicle = 0;
    std::int32_t rappellingFrom = 0; // the helicopter whose rope the ped hangs on; 0 none
    std::uint64_t landsAtMs = 0;
    int rappelCount = 0; // rappels begun
    // The helicopter the ped was ordered to rappel from and has not begun to yet: the host starts
    // the rope once ropeStartsAtMs has come, and until then the ped keeps its seat. 0 none.
    std::int32_t rappelOrderedFrom = 0;
    std::uint64_t ropeStartsAtMs = 0; // WorldNever: the host ignores the order
    // This ped's own delay from a rappel order to its rope, instead of World.ropeDelayMs.
    std::optional<std::uint64_t> ropeDelayMs;
    bool ownedByScript = false; // created by the script, or taken over by it
    // The ped took over the number of an entity gone before, and no host answer has named it to the
    // script since: an order by that number was meant for the one gone, and reaches this one.
    bool numberReused = false;
    // Left in mid-air by a vehicle that went from under it: it falls to fallsToZ at the next frame.
    std::optional<float> fallsToZ;
    std::string leftInMidAirBy; // the script's delete that did it, recorded as harm; empty: the host's
    std::vector<SimTask> tasks;
    std::vector<SimHeliMission> missions;
    std::uint32_t firingPattern = 0;
    std::uint32_t currentVehicleWeapon = 0;
    bool blocksNonTemporaryEvents = false;
    std::uint8_t* object = nullptr; // in host memory
};

struct SimVehicle {
    std::int32_t handle = 0;
    std::uint32_t model = 0;
    std::string label; // "helicopter", "vehicle"
    bool destroyed = false;
    bool ownedByScript = false; // taken over by the script
    // Of the host's ambient population, as every vehicle a player finds in the world is: a question
    // about one of its free seats makes the host create an occupant there. Taken over, it is not.
    bool ambientPopulation = true;
    SimVector position{};
    float heightAboveGround = 0.0f;
    float speed = 0.0f;
    std::int32_t passengerSeats = 0;
    // What GET_VEHICLE_MAX_NUMBER_OF_PASSENGERS answers instead of passengerSeats, when set: a
    // host whose count is no count of the vehicle's seats (huge, negative).
    std::optional<std::int32_t> reportedPassengerSeats;
    std::vector<std::int32_t> occupants; // index seat + 1: the driver first; 0 empty
    std::uint32_t doorsOpen = 0;         // bit d for door d
    std::vector<std::uint32_t> weapons;  // in slot order, as the weapon block holds them
    // The weapon a ped has selected when it takes the driver's seat; the first slot's weapon
    // unless a scene sets another (one the vehicle lacks, to stand for a host that reports a
    // weapon the plugin cannot list; or 0, none selected, of which the host reports nothing).
    std::uint32_t defaultWeapon = 0;
    std::uint8_t* object = nullptr;      // entity object: +32 record, +weapon block offset block
    std::uint8_t* record = nullptr;      // holds the rappel permission word
    std::uint8_t* weaponBlock = nullptr; // slot pointers from +104, count at +276
};

struct SimModel {
    std::string name;
    bool isHeli = false;
    std::int32_t passengerSeats = 0; // for vehicle models
    int loadFrames = 0;              // 0 loaded from the start, < 0 never loads
    bool loaded = false;
    bool requested = false;
    std::uint64_t loadsAtFrame = 0;
    int requestCount = 0;
    int releaseCount = 0; // SET_MODEL_AS_NO_LONGER_NEEDED calls
};

struct SimWeaponInfo {
    std::string name;
    std::uint32_t hash = 0;
    std::int32_t firstClassCode = 0;
    std::int32_t secondClassCode = 0;
    bool indexed = true; // the host's word at +680 is nonzero
    std::uint8_t* record = nullptr;
};

struct SimShootOrder {
    std::int32_t driver;
    std::int32_t entity;
    SimVector target;
    std::uint64_t timeMs;
};

struct SimFeedItem {
    std::int32_t id;
    std::string label;
    std::string text;
    bool removed;
    std::uint64_t postedAtMs;
};

struct SimHelpText {
    std::string label;
    std::vector<std::string> pieces;
    std::int32_t durationMs;
    std::uint64_t shownAtMs;
};

struct SimSequence {
    std::vector<SimTask> tasks;
    bool closed = false;
};

// A control held down from fromMs until toMs: pressed in the frames in between, just released
// in the first frame whose time is at least toMs.
struct SimControlHold {
    std::int32_t control;
    std::uint64_t fromMs;
    std::uint64_t toMs;
};

struct SimScheduledEvent {
    std::uint64_t timeMs;
    std::string description; // logged when it happens, unless empty
    std::function<void()> action;
};

// A ped thrown out of its seat because a host command put another ped there.
struct SimPushOut {
    std::uint64_t timeMs;
    std::int32_t ped; // the one thrown out
    std::int32_t vehicle;
    std::int32_t seat;
    float heightAboveGround; // of the vehicle, at the moment
    std::string command;     // the command that took the seat
};

struct SimLogEntry {
    std::uint64_t timeMs;
    std::string text;
};

// A composed text command: begun, pieces added, not yet ended.
struct SimTextCommand {
    bool open = false;
    bool isHelp = false;
    std::string label;
    std::vector<std::string> pieces;
};

struct SimWorldState {
    std::uint64_t frame = 0;
    std::uint64_t timeMs = 0;
    std::int32_t playerId = 1;
    std::int32_t playerPed = 0;
    std::int32_t nextHandle = 2;
    std::int32_t aimTarget = 0; // the entity the player free-aims at; 0 none
    std::uint64_t rappelDurationMs = 1500;
    // From a rappel order to the start of its rope: 0 the next frame; WorldNever, the order is ignored.
    // No reference of the host gives it (scripts wait up to 3 s); the default lies past a pause of
    // 300 ms, so that every scenario meets a rope that starts late.
    std::uint64_t ropeDelayMs = 700;
    std::uint64_t landingDurationMs = 3000; // until a landing sequence has played out
    // While set, OPEN_SEQUENCE_TASK opens no sequence and leaves the id 0, as the host does when it
    // has none to give.
    bool sequencesRefused = false;
    std::map<std::int32_t, SimPed> peds;
    // Handles of entities gone since the reset, with how they went ("deleted before", "removed by the
    // host"): a command that still names one would, in the host, act on whatever entity has the
    // number since.
    std::map<std::int32_t, std::string> goneHandles;
    std::map<std::int32_t, SimVehicle> vehicles;
    std::map<std::uint32_t, SimModel> models;
    std::vector<SimWeaponInfo> weaponInfos;
    std::vector<SimControlHold> controls;
    std::vector<SimScheduledEvent> events;
    std::map<std::int32_t, SimSequence> sequences;
    std::int32_t openSequence = 0;
    std::int32_t nextSequenceId = 11;
    std::vector<SimShootOrder> shootOrders;
    std::vector<SimFeedItem> feed;
    std::int32_t nextFeedId = 101;
    std::vector<SimHelpText> help;
    SimTextCommand text;
    std::vector<SimLogEntry> log;
    std::vector<std::string> errors;
    // Every push-out a host command caused; each is in errors as well.
    std::vector<SimPushOut> pushOuts;
    // Host memory: one arena, the pool the resolver reads, the weapon-info record array.
    HostEntityPool* pool = nullptr;
    void** weaponInfoArray = nullptr;
    std::uint16_t weaponInfoCount = 0;
    HostEntityPool** poolSlot = nullptr;        // attached: the image's pool pointer
    HostWeaponInfoTable* weaponTable = nullptr; // attached: the image's table descriptor
};

extern SimWorldState World;

// Back to the starting scene at time 0, frame 0: the player on foot at the origin (handle 2,
// player id 1), the model catalogue, the weapon-info table, no other entity, no control held.
// An attached image stays attached and sees the fresh pool and table.
void WorldReset();

// Points the host image's pool slot at the world's pool and fills its weapon-info table
// descriptor, and declares the arena and the descriptor to the platform seam as readable and
// writable (call it after SimPlatform::Reset). Null arguments leave that part unattached.
void WorldAttachHostImage(HostEntityPool** poolSlot, HostWeaponInfoTable* weaponTable);

// The usual lower-case one-at-a-time hash of GET_HASH_KEY.
std::uint32_t WorldHash(const char* text);

// Scene building. Models and weapons are named; an unknown name is an error and yields 0.
// Vehicle models: "sim_heli_transport" (5 passenger seats), "sim_heli_gunship" (3),
// "sim_heli_scout" (1), "sim_van" (3, no helicopter). Ped models: "sim_ped_crew" (loaded),
// "s_m_y_pilot_01" (loads 3 frames after its request). Weapons: "heli_cannon", "heli_autocannon"
// (cannons), "heli_rockets", "heli_homing_rockets" (rockets); the table also holds records that
// are not indexed ("sim_rifle" of neither class, "heli_dummy_gun" with a zero +680 word) and a
// null element.
std::int32_t WorldCreateVehicle(const char* modelName, SimVector position, float heightAboveGround);
std::int32_t WorldCreatePed(const char* label, const char* modelName);
// Seats a ped as SET_PED_INTO_VEHICLE does (an occupant of that seat is pushed out), as the
// test's scene and not the plugin's doing: no push-out is recorded.
void WorldSeatPed(std::int32_t ped, std::int32_t vehicle, std::int32_t seat);
// Gives the vehicle another number of passenger seats; peds in seats that go are pushed out.
void WorldSetPassengerSeats(std::int32_t vehicle, std::int32_t passengerSeats);
// Mounts a weapon in the vehicle's next slot. viaSecondLink: the slot's first link points on
// to a second link that holds the record; otherwise the first link holds it itself.
void WorldAddVehicleWeapon(std::int32_t vehicle, const char* weaponName, bool viaSecondLink = true);
// Sets or clears the rappel permission bit in the vehicle's record; other bits stay.
void WorldSetRappelPermission(std::int32_t vehicle, bool allowed);
// The vehicle's rappel permission word as host memory holds it; 0 for no vehicle.
std::uint32_t WorldRappelPermissionWord(std::int32_t vehicle);
// The host's own doings, for WorldAt. The ped dies where it is; in a seat it stays seated.
void WorldKillPed(std::int32_t ped);
// The host removes a ped or vehicle of its own accord: the handle then names nothing, and any
// command but DOES_ENTITY_EXIST that names it is misuse. A vehicle's occupants and rappellers stay
// where they were and fall at the next frame; being the host's doing, that is not recorded.
void WorldRemoveByHost(std::int32_t entity);
// The host gives the number of an entity gone (deleted or removed) to a new ped of its own, standing
// at `position`: until a host answer names the number to the script again, every order by it is
// recorded as meant for the one gone. Answers the handle; 0, with an error, for a number in use.
std::int32_t WorldGiveHandleToNewPed(std::int32_t handle, const char* label, SimVector position);

// Frames from its request until the model has loaded: 0 loaded now, < 0 never.
void WorldSetModelLoading(const char* modelName, int loadFrames);
SimModel* WorldFindModel(const char* modelName);
const SimWeaponInfo* WorldFindWeaponInfo(const char* weaponName);

SimPed* WorldFindPed(std::int32_t handle);
SimVehicle* WorldFindVehicle(std::int32_t handle);
SimPed& WorldPlayer();
// The occupant of a seat, 0 when empty or no such seat.
std::int32_t WorldSeatOccupant(std::int32_t vehicle, std::int32_t seat);

// Controls: held from fromMs to toMs, or released once at atMs (pressed in the frame before).
void WorldHoldControl(std::int32_t control, std::uint64_t fromMs, std::uint64_t toMs);
void WorldReleaseControl(std::int32_t control, std::uint64_t atMs);
bool WorldIsControlPressed(std::int32_t control);
bool WorldIsControlJustReleased(std::int32_t control);

// Runs an action at the start of the first frame whose time is at least timeMs.
void WorldAt(std::uint64_t timeMs, const std::string& description, std::function<void()> action);

// The event log: "12.34 s  passenger 5 rappels from seat 2", one line each.
void WorldLog(const std::string& text);
std::string WorldLogText();
// How the log names an entity: "passenger 5", "helicopter 3", "nobody".
std::string WorldEntityName(std::int32_t handle);
// The feed item still standing, or null.
const SimFeedItem* WorldStandingNotification();
// The text of every notification posted, taken down since or not, in the order posted.
std::vector<std::string> WorldFeedTexts();
