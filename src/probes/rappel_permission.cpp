#include "probes/rappel_permission.h"

#include "probes/code_pattern_cache.h"
#include "probes/entity_address.h"
#include "probes/host_memory.h"
#include "probes/stepwise_readers.h"

namespace {

// Where the entity object keeps the pointer to the record that holds the rappel permission word.
constexpr std::int64_t RecordPointerOffset = 32;
// The rappel permission word lies this far beyond the displacement the code pattern yields.
constexpr std::int64_t RappelPermissionWordDistance = 4;
constexpr std::uint32_t PermissionBit = 0x80;

} // namespace

RappelPermissionStep Stepwise::ForceRappelPermission(std::int32_t vehicleHandle) {
    // Both asked for before either is tested: the first call's one pass over the image finds both.
    const void* resolver = GetResolver();
    const std::int32_t permissionOffset = GetRappelFlagOffset();
    if (permissionOffset == 0) {
        return RappelPermissionStep::PermissionOffsetMissing;
    }
    const EntityLookup lookup = ResolveEntityAddress(resolver, vehicleHandle);
    if (lookup.step != EntityStep::Found) {
        return ReaderStepOf<RappelPermissionStep>(lookup.step);
    }
    HostMemoryReader reader;
    const void* record = nullptr;
    if (!ReadHost(reader, HostOffset(lookup.entity, RecordPointerOffset), record)) {
        return RappelPermissionStep::EntityUnreadable;
    }
    if (record == nullptr) {
        return RappelPermissionStep::NoRecord;
    }
    const void* word = HostOffset(record, std::int64_t{permissionOffset} + RappelPermissionWordDistance);
    // Read first only to tell a word that cannot even be read from one that cannot be written:
    // the bit is set by one atomic OR, not by writing back what was read, since a host thread
    // may change another bit of the word meanwhile.
    std::uint32_t value = 0;
    if (!ReadHost(reader, word, value)) {
        return RappelPermissionStep::WordUnreadable;
    }
    return SetHostBits(reader, word, PermissionBit) ? RappelPermissionStep::Written
                                                    : RappelPermissionStep::WordNotWritable;
}

void ForceRappelPermission(std::int32_t vehicleHandle) {
    Stepwise::ForceRappelPermission(vehicleHandle);
}
