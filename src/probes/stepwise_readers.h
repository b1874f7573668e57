// The three readers of host memory as forms that answer where they stopped. The public
// routines (rappel_permission.h, weapon_info_registry.h, vehicle_weapon_list.h) are these forms
// with the answer dropped; the game play acts on no failure of the host's memory. This header is
// for them, for the crew, which logs the steps at which this game lacks a part the readers need
// and tells the player when that makes the game refuse a rappel, and for the tests, which must
// tell a walk that stopped at the step it was meant to from one that stopped earlier (the fuzz
// target among them).
#pragma once

#include <cstdint>

#include "probes/entity_address.h"
#include "probes/vehicle_weapon_list.h"

// Each reader's steps begin with the entity lookup's failures (the registry's, which looks up
// no entity, aside), at EntityStep's values, so that a failed lookup is the reader's step as is.
template <typename ReaderStep>
constexpr ReaderStep ReaderStepOf(EntityStep step) {
    static_assert(
        static_cast<int>(ReaderStep::ResolverMissing) == static_cast<int>(EntityStep::ResolverMissing) &&
        static_cast<int>(ReaderStep::ResolverNotCode) == static_cast<int>(EntityStep::ResolverNotCode) &&
        static_cast<int>(ReaderStep::NoEntityObject) == static_cast<int>(EntityStep::NoEntityObject));
    return static_cast<ReaderStep>(step);
}

enum class RappelPermissionStep {
    Written,         // the bit is set in the word (it may have been set before)
    ResolverMissing, // as EntityStep
    ResolverNotCode,
    NoEntityObject,
    PermissionOffsetMissing, // the rappel permission pattern was not found (tested first of all)
    EntityUnreadable,        // the record pointer in the entity object cannot be read
    NoRecord,                // it is null
    WordUnreadable,          // the rappel permission word cannot be read
    WordNotWritable,         // or cannot be written
};

enum class WeaponInfoRegistryStep {
    Filled,               // the indexed records are entered (the registry as it was, and them)
    TableMissing,         // the weapon-info table pattern was not found
    DescriptorUnreadable, // the table's array start or count cannot be read
    NoArray,              // the array start is null
    NothingIndexed,       // no record of the array is indexed (a count of 0 among the causes)
    StorageRefused,       // the platform gave no memory for the entries
};

enum class VehicleWeaponListStep {
    Listed, // the block's slots are read (a count of 0 or less reads none)
    ResolverMissing,
    ResolverNotCode,
    NoEntityObject,
    BlockOffsetMissing, // the weapon block pattern was not found (tested after the lookup)
    EntityUnreadable,   // the block pointer in the entity object cannot be read
    NoBlock,            // it is null
    BlockUnreadable,    // the slot count in the block cannot be read
};

namespace Stepwise {

// What the public routine of the same name does, answering the first step that failed, in the
// order the steps are taken, or the success value.
RappelPermissionStep ForceRappelPermission(std::int32_t vehicleHandle);
WeaponInfoRegistryStep FillWeaponInfoRegistry();
// `list` is appended to; on a failure nothing has been appended.
VehicleWeaponListStep BuildVehicleWeaponList(std::int32_t helicopterHandle, VehicleWeaponList& list);

} // namespace Stepwise
