// The host memory the probes read: one arena that holds the entity pool the image's resolver
// reads, the entity objects, the vehicle records with their rappel permission word, the weapon
// blocks with their slot chains, and the weapon-info table with its records.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "host_objects_layout.h"
#include "sim_platform.h"
#include "world.h"
#include "world_internal.h"

namespace {

using namespace HostObjectsLayout;

// The block sizes are built from field offsets in HostObjectsLayout, so they move along when one
// of those offsets changes. A field placed behind the one named here needs its size raised by
// hand.
constexpr std::size_t ObjectBytes = ObjectWeaponBlock + 40;
constexpr std::size_t RecordBytes = RappelPermissionWord + 60;
constexpr std::size_t BlockBytes = BlockSlotCount + 12;
constexpr std::size_t SlotBytes = SlotFirstLink + 8;
constexpr std::size_t LinkBytes = HolderWeaponInfo + 8;
constexpr std::size_t WeaponInfoBytes = InfoIndexedWord + 8;
constexpr std::size_t ArenaBytes = std::size_t{1} << 20;
// BuildWeaponSlot writes 8-byte slot pointers from BlockSlots on and the count at BlockSlotCount.
// If the two ranges overlapped, storing the last slot would overwrite the count.
static_assert(BlockSlots + 8 * WorldMaxWeaponSlots <= BlockSlotCount, "the slots end before their count");

// Bits of the rappel permission word that belong to the host and must survive the plugin's write.
constexpr std::uint32_t RappelPermissionWordOtherBits = 0x00010001;

struct WeaponSeed {
    const char* name; // null: a null element of the host's table
    std::int32_t firstClassCode;
    std::int32_t secondClassCode;
    bool indexed;
};

// The null element sits in the middle on purpose: readers of the table must step over a null entry
// and still reach the records behind it. The seven seeds give a count of 7 but only six records.
constexpr WeaponSeed WeaponSeeds[] = {
    {"heli_cannon", 3, 0, true},     {"sim_rifle", 1, 1, true},       {"heli_rockets", 0, 4, true},
    {nullptr, 0, 0, false},          {"heli_autocannon", 1, 2, true}, {"heli_homing_rockets", 5, 1, true},
    {"heli_dummy_gun", 3, 0, false},
};

// The vector gets its full size once and is not resized afterwards, so the base address stays the
// same over every reset. WorldAttachHostImage registers that address as a region and relies on it.
// Words of 64 bits also give the base the alignment that stored pointers need.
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

// Rewinds the arena without freeing it. Pointers handed out before, such as World.pool or a
// vehicle's object, then refer to memory that will be handed out again, so whatever used them must
// be rebuilt.
void ClearArena() {
    std::fill(Arena().words.begin(), Arena().words.end(), 0);
    Arena().used = 0;
}

// Hands out zeroed blocks one after another; single blocks are not given back, only ClearArena
// frees space. A request that does not fit records an error, returns null and leaves `used` as it
// was.
std::uint8_t* ArenaAllocate(std::size_t bytes) {
    // Rounds up to a multiple of 16, which keeps each block's offset aligned: 40 becomes 48, and
    // 48 stays 48.
    const std::size_t rounded = (bytes + 15) & ~std::size_t{15};
    if (Arena().used + rounded > ArenaBytes) {
        World.errors.push_back("the world's host memory arena is full");
        return nullptr;
    }
    std::uint8_t* block = ArenaBase() + Arena().used;
    Arena().used += rounded;
    return block;
}

// memcpy lets the value be written into raw bytes at any offset without breaking the language's
// alignment and aliasing rules.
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

// The handle is the index into the pool's pointer array, so handle 5 is stored at byte 40. Handles
// outside 1 to WorldPoolSize - 1 are ignored, since writing them would land outside the array or
// in entry 0. A null object empties the entry.
void PublishObject(std::int32_t handle, const void* object) {
    if (World.pool == nullptr || handle <= 0 || static_cast<std::uint32_t>(handle) >= WorldPoolSize) {
        return;
    }
    Store64(reinterpret_cast<std::uint8_t*>(World.pool->objects) + 8 * static_cast<std::size_t>(handle),
            AddressOf(object));
}

// The array needs no filling: the arena was just cleared, so each entry starts out null. The
// pool's header also lies in the arena and is covered by the same registered region.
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
            // The array entry stays null from the cleared arena, while `count` still includes it.
            continue;
        }
        SimWeaponInfo info{seed.name,           WorldHash(seed.name),
                           seed.firstClassCode, seed.secondClassCode,
                           seed.indexed,        ArenaAllocate(WeaponInfoBytes)};
        // The same values are kept twice: in SimWeaponInfo for the world's own lookups and as raw
        // words at the host's offsets for the probes. Change both together.
        Store32(info.record + InfoHash, info.hash);
        Store32(info.record + InfoFirstCode, static_cast<std::uint32_t>(info.firstClassCode));
        Store32(info.record + InfoSecondCode, static_cast<std::uint32_t>(info.secondClassCode));
        Store32(info.record + InfoIndexedWord, info.indexed ? 1u : 0u);
        Store64(array + 8 * i, AddressOf(info.record));
        World.weaponInfos.push_back(std::move(info));
    }
}

} // namespace

namespace SimWorld {

// Clearing comes first, and the pool must exist before vehicles or peds are built, because
// PublishObject writes into it. Weapon infos are appended to World.weaponInfos, so that list
// should be empty at this call.
void BuildHostMemory() {
    ClearArena();
    BuildPool();
    BuildWeaponInfoTable();
}

// Both targets are null until an image is attached, and then nothing is written. An attached image
// holds copies of the table's address and count, so a rebuilt world has to be published again.
void PublishToImage() {
    if (World.poolSlot != nullptr) {
        *World.poolSlot = World.pool;
    }
    if (World.weaponTable != nullptr) {
        World.weaponTable->records = World.weaponInfoArray;
        World.weaponTable->count = World.weaponInfoCount;
    }
}

bool BuildVehicleMemory(SimVehicle& vehicle) {
    vehicle.object = ArenaAllocate(ObjectBytes);
    vehicle.record = ArenaAllocate(RecordBytes);
    vehicle.weaponBlock = ArenaAllocate(BlockBytes);
    if (vehicle.object == nullptr || vehicle.record == nullptr || vehicle.weaponBlock == nullptr) {
        return false;
    }
    Store64(vehicle.object + ObjectRecordPointer, AddressOf(vehicle.record));
    Store64(vehicle.object + ObjectWeaponBlock, AddressOf(vehicle.weaponBlock));
    // The permission bit starts out clear, so rappelling stays forbidden until
    // WorldSetRappelPermission allows it.
    Store32(vehicle.record + RappelPermissionWord, RappelPermissionWordOtherBits);
    // Published last, so that the pool shows the object only once its record and weapon block are
    // linked, and not at all if an allocation failed.
    PublishObject(vehicle.handle, vehicle.object);
    return true;
}

// The object stays all zero: a ped has neither a record pointer nor a weapon block pointer. If the
// arena is full, null is published and the pool entry is empty.
void BuildPedMemory(SimPed& ped) {
    ped.object = ArenaAllocate(ObjectBytes);
    PublishObject(ped.handle, ped.object);
}

// Builds the chain from slot to first link to weapon info, with a second link in between when
// viaSecondLink is set, so that both forms can be tested. index must be below WorldMaxWeaponSlots.
bool BuildWeaponSlot(SimVehicle& vehicle, std::size_t index, const SimWeaponInfo& info, bool viaSecondLink) {
    std::uint8_t* slot = ArenaAllocate(SlotBytes);
    std::uint8_t* firstLink = ArenaAllocate(LinkBytes);
    std::uint8_t* secondLink = viaSecondLink ? ArenaAllocate(LinkBytes) : nullptr;
    if (slot == nullptr || firstLink == nullptr || (viaSecondLink && secondLink == nullptr)) {
        return false;
    }
    std::uint8_t* holder = viaSecondLink ? secondLink : firstLink;
    Store64(slot + SlotFirstLink, AddressOf(firstLink));
    Store64(firstLink + LinkSecondLink, AddressOf(secondLink));
    Store64(holder + HolderWeaponInfo, AddressOf(info.record));
    Store64(vehicle.weaponBlock + BlockSlots + 8 * index, AddressOf(slot));
    // The count becomes index + 1, not one more than before, so slots are to be built in ascending
    // order. Index 2 gives a count of 3; building index 0 after it would set the count back to 1.
    Store32(vehicle.weaponBlock + BlockSlotCount, static_cast<std::uint32_t>(index + 1));
    return true;
}

void UnpublishObject(std::int32_t handle) {
    PublishObject(handle, nullptr);
}

} // namespace SimWorld

// The pointers are kept in World for later publishing, so the image's slot and table must outlive
// their use there. The arena is registered once as a whole, which covers the objects built in it
// later.
void WorldAttachHostImage(HostEntityPool** poolSlot, HostWeaponInfoTable* weaponTable) {
    World.poolSlot = poolSlot;
    World.weaponTable = weaponTable;
    SimWorld::PublishToImage();
    SimPlatform::AddRegion(ArenaBase(), ArenaBytes, true, true);
    if (weaponTable != nullptr) {
        SimPlatform::AddRegion(weaponTable, sizeof *weaponTable, true, true);
    }
}

void WorldSetRappelPermission(std::int32_t vehicle, bool allowed) {
    SimVehicle* carrier = WorldFindVehicle(vehicle);
    if (carrier == nullptr) {
        return;
    }
    // Read, change and write back, so that only the permission bit differs afterwards and the
    // host's other bits in the same word survive.
    const std::uint32_t word = Load32(carrier->record + RappelPermissionWord);
    Store32(carrier->record + RappelPermissionWord,
            allowed ? word | WorldRappelPermissionBit : word & ~WorldRappelPermissionBit);
}

std::uint32_t WorldRappelPermissionWord(std::int32_t vehicle) {
    const SimVehicle* carrier = WorldFindVehicle(vehicle);
    return carrier != nullptr ? Load32(carrier->record + RappelPermissionWord) : 0;
}

// The result points into World.weaponInfos and goes stale when that list is rebuilt. An unknown
// name gives null.
const SimWeaponInfo* WorldFindWeaponInfo(const char* weaponName) {
    for (const SimWeaponInfo& info : World.weaponInfos) {
        if (info.name == weaponName) {
            return &info;
        }
    }
    return nullptr;
}
