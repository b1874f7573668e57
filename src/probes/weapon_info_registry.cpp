#include "probes/weapon_info_registry.h"

#include <algorithm>

#include "platform/platform.h"
#include "probes/code_pattern_cache.h"
#include "probes/host_memory.h"
#include "probes/stepwise_readers.h"

WeaponInfoRegistryRecord WeaponInfoRegistry;

WeaponInfoRegistryRecord::~WeaponInfoRegistryRecord() {
    Platform::Release(entries);
}

namespace {

// The fields read of the host's weapon-info table descriptor and of its records.
constexpr std::int64_t TableArrayOffset = 0;
constexpr std::int64_t TableCountOffset = 8;
constexpr std::int64_t RecordFirstCodeOffset = 32;
constexpr std::int64_t RecordSecondCodeOffset = 84;
constexpr std::int64_t RecordIndexedOffset = 680;

struct WeaponClass {
    bool cannon;
    bool rocket;
};

WeaponClass ClassOf(std::int32_t firstCode, std::int32_t secondCode) {
    // Both flags can be set at once: codes 3 and 4 pass a cannon test and a rocket test. As
    // entries store the cannon flag alone, such a weapon counts as a cannon.
    return {firstCode == 3 || secondCode == 2 || secondCode == 3, secondCode == 4 || firstCode == 5};
}

struct RecordArray {
    const void* records;
    std::uint16_t count;
};

// The table's record array; Filled when it is found and can be read, otherwise the step that
// failed.
WeaponInfoRegistryStep FindRecordArray(RecordArray& array) {
    const std::uint8_t* table = GetWeaponInfoTableAddress();
    if (table == nullptr) {
        return WeaponInfoRegistryStep::TableMissing;
    }
    HostMemoryReader reader;
    if (!ReadHost(reader, HostOffset(table, TableArrayOffset), array.records) ||
        !ReadHost(reader, HostOffset(table, TableCountOffset), array.count)) {
        return WeaponInfoRegistryStep::DescriptorUnreadable;
    }
    // A count of 0 still answers Filled here; the counting pass then finds no record and the fill
    // ends with NothingIndexed.
    return array.records != nullptr ? WeaponInfoRegistryStep::Filled : WeaponInfoRegistryStep::NoArray;
}

// One record's entry, when it is readable, marked as indexed, and of the cannon or rocket class.
bool ReadIndexedRecord(HostMemoryReader& reader, const void* record, WeaponInfoEntry& entry) {
    std::uint32_t indexed = 0;
    std::int32_t firstCode = 0;
    std::int32_t secondCode = 0;
    // The index mark is tested first, so an unmarked record costs a single read.
    if (!ReadHost(reader, HostOffset(record, RecordIndexedOffset), indexed) || indexed == 0 ||
        !ReadHost(reader, HostOffset(record, RecordFirstCodeOffset), firstCode) ||
        !ReadHost(reader, HostOffset(record, RecordSecondCodeOffset), secondCode)) {
        return false;
    }
    const WeaponClass weaponClass = ClassOf(firstCode, secondCode);
    entry.isCannon = weaponClass.cannon;
    // By the time the hash is read, isCannon has already been written, so the entry is meaningful
    // only when the answer is true.
    return (weaponClass.cannon || weaponClass.rocket) &&
           ReadHost(reader, HostOffset(record, WeaponInfoRecordHashOffset), entry.weaponHash);
}

// Calls enter(entry) for every indexed record of the array, in array order.
template <typename Enter>
void ForEachIndexedRecord(const RecordArray& array, Enter enter) {
    HostMemoryReader reader;
    for (std::uint16_t i = 0; i < array.count; ++i) {
        const void* record = nullptr;
        WeaponInfoEntry entry{};
        // The array holds 8-byte pointers to records, not the records themselves: the pointer of
        // element 3 lies at offset 24.
        if (ReadHost(reader, HostOffset(array.records, std::int64_t{i} * 8), record) && record != nullptr &&
            ReadIndexedRecord(reader, record, entry)) {
            enter(entry);
        }
    }
}

// Sorts by hash, entry order breaking ties, and keeps the last entry of each hash.
std::size_t SortKeepingTheLaterOfEachHash(WeaponInfoEntry* entries, std::size_t count) {
    // std::sort does not keep equal elements in their sequence, so without the comparison by order
    // the survivor of two equal hashes would be arbitrary.
    std::sort(entries, entries + count, [](const WeaponInfoEntry& a, const WeaponInfoEntry& b) {
        return a.weaponHash != b.weaponHash ? a.weaponHash < b.weaponHash : a.order < b.order;
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Hashes 5, 5, 9 with orders 0, 4, 2 leave 5 with order 4 and 9 with order 2, and the
        // answer is 2. Since kept never passes i, no entry is overwritten before it has been read.
        if (i + 1 == count || entries[i + 1].weaponHash != entries[i].weaponHash) {
            entries[kept++] = entries[i];
        }
    }
    return kept;
}

} // namespace

WeaponInfoRegistryStep Stepwise::FillWeaponInfoRegistry() {
    RecordArray array{};
    if (const WeaponInfoRegistryStep found = FindRecordArray(array);
        found != WeaponInfoRegistryStep::Filled) {
        return found;
    }
    std::size_t indexed = 0;
    ForEachIndexedRecord(array, [&indexed](const WeaponInfoEntry&) { ++indexed; });
    if (indexed == 0) {
        return WeaponInfoRegistryStep::NothingIndexed;
    }
    // Room for the case that no hash repeats. Duplicates lower the final count, not the size of
    // the storage.
    const std::size_t capacity = WeaponInfoRegistry.count + indexed;
    auto* const entries =
        static_cast<WeaponInfoEntry*>(Platform::Allocate(capacity * sizeof(WeaponInfoEntry)));
    if (entries == nullptr) {
        return WeaponInfoRegistryStep::StorageRefused;
    }
    std::size_t filled = 0;
    const auto enter = [entries, capacity, &filled](const WeaponInfoEntry& entry) {
        // The host may have changed its table since it was counted: never past the storage.
        if (filled < capacity) {
            // The running index doubles as the order, which renumbers the held entries from 0 and
            // puts them below the new ones, so a new record wins over a held one with the same
            // hash.
            entries[filled] = {entry.weaponHash, static_cast<std::uint32_t>(filled), entry.isCannon};
            ++filled;
        }
    };
    std::for_each(WeaponInfoRegistry.entries, WeaponInfoRegistry.entries + WeaponInfoRegistry.count, enter);
    ForEachIndexedRecord(array, enter);
    // The old storage can go only now, after its entries were copied; the early returns above
    // leave it in use.
    Platform::Release(WeaponInfoRegistry.entries);
    WeaponInfoRegistry.entries = entries;
    WeaponInfoRegistry.count = SortKeepingTheLaterOfEachHash(entries, filled);
    return WeaponInfoRegistryStep::Filled;
}

void FillWeaponInfoRegistry() {
    Stepwise::FillWeaponInfoRegistry();
}

bool IsCannonWeapon(std::uint32_t weaponHash) {
    const WeaponInfoEntry* const begin = WeaponInfoRegistry.entries;
    const WeaponInfoEntry* const end = begin + WeaponInfoRegistry.count;
    const WeaponInfoEntry* const entry =
        std::lower_bound(begin, end, weaponHash,
                         [](const WeaponInfoEntry& e, std::uint32_t hash) { return e.weaponHash < hash; });
    // lower_bound may stop at a greater hash or at the end, so both are ruled out before the flag
    // is read. An empty registry gives begin equal to end and thus false.
    return entry != end && entry->weaponHash == weaponHash && entry->isCannon;
}

bool IsWeaponInfoRegistryEmpty() {
    return WeaponInfoRegistry.count == 0;
}
