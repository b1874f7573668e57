#include "probes/rappel_permission.h"

#include "probes/entity_address.h"
#include "probes/host_memory.h"
#include "probes/probe_cache.h"

namespace {

// Where the entity object keeps the pointer to the record that holds the permission word.
constexpr std::int64_t RecordPointerOffset = 32;
// The permission word lies this far beyond the displacement the code pattern yields.
constexpr std::int64_t PermissionWordDistance = 4;
constexpr std::uint32_t PermissionBit = 0x80;

} // namespace

void ForceRappelPermission(std::int32_t vehicleHandle) {
    const void* resolver = GetResolver();
    const std::int32_t flagOffset = GetRappelFlagOffset();
    if (resolver == nullptr || flagOffset == 0) {
        return;
    }
    const void* entity = ResolveEntityAddress(resolver, vehicleHandle);
    HostMemoryReader reader;
    const void* record = nullptr;
    if (entity == nullptr || !ReadHost(reader, HostOffset(entity, RecordPointerOffset), record) ||
        record == nullptr) {
        return;
    }
    const void* word = HostOffset(record, std::int64_t{flagOffset} + PermissionWordDistance);
    std::uint32_t value = 0;
    if (ReadHost(reader, word, value)) {
        WriteHost(reader, word, value | PermissionBit);
    }
}
