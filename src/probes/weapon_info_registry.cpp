#include "probes/weapon_info_registry.h"

#include "probes/host_memory.h"
#include "probes/probe_cache.h"

std::unordered_map<std::uint32_t, bool> WeaponInfoRegistry;

namespace {

// The fields read of the host's weapon-info table descriptor and of its records.
constexpr std::int64_t TableArrayOffset = 0;
constexpr std::int64_t TableCountOffset = 8;
constexpr std::int64_t RecordHashOffset = 16;
constexpr std::int64_t RecordFirstCodeOffset = 32;
constexpr std::int64_t RecordSecondCodeOffset = 84;
constexpr std::int64_t RecordIndexedOffset = 680;

struct WeaponClass {
    bool cannon;
    bool rocket;
};

WeaponClass ClassOf(std::int32_t firstCode, std::int32_t secondCode) {
    return {firstCode == 3 || secondCode == 2 || secondCode == 3, secondCode == 4 || firstCode == 5};
}

// Enters one record when it is readable, marked as indexed, and of the cannon or rocket class.
void EnterRecord(HostMemoryReader& reader, const void* record) {
    std::uint32_t indexed = 0;
    std::int32_t firstCode = 0;
    std::int32_t secondCode = 0;
    std::uint32_t hash = 0;
    if (!ReadHost(reader, HostOffset(record, RecordIndexedOffset), indexed) || indexed == 0 ||
        !ReadHost(reader, HostOffset(record, RecordFirstCodeOffset), firstCode) ||
        !ReadHost(reader, HostOffset(record, RecordSecondCodeOffset), secondCode)) {
        return;
    }
    const WeaponClass weaponClass = ClassOf(firstCode, secondCode);
    if ((weaponClass.cannon || weaponClass.rocket) &&
        ReadHost(reader, HostOffset(record, RecordHashOffset), hash)) {
        WeaponInfoRegistry[hash] = weaponClass.cannon;
    }
}

} // namespace

void FillWeaponInfoRegistry() {
    const std::uint8_t* table = GetWeaponInfoTableAddress();
    HostMemoryReader reader;
    const void* records = nullptr;
    std::uint16_t count = 0;
    if (table == nullptr || !ReadHost(reader, HostOffset(table, TableArrayOffset), records) ||
        !ReadHost(reader, HostOffset(table, TableCountOffset), count) || records == nullptr) {
        return;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        const void* record = nullptr;
        if (ReadHost(reader, HostOffset(records, std::int64_t{i} * 8), record) && record != nullptr) {
            EnterRecord(reader, record);
        }
    }
}

bool IsCannonWeapon(std::uint32_t weaponHash) {
    const auto entry = WeaponInfoRegistry.find(weaponHash);
    return entry != WeaponInfoRegistry.end() && entry->second;
}

bool IsWeaponInfoRegistryEmpty() {
    return WeaponInfoRegistry.empty();
}
