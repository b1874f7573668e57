// Which of the host's weapons are cannons, indexed once from the host's weapon-info table.
#pragma once

#include <cstddef>
#include <cstdint>

// Where a record of the host's weapon-info table keeps its weapon's hash.
inline constexpr std::int64_t WeaponInfoRecordHashOffset = 16;

struct WeaponInfoEntry {
    std::uint32_t weaponHash;
    std::uint32_t order; // when it was entered; of two entries with one hash the later wins
    bool isCannon;
};

// Weapon hash -> isCannon, for every weapon of the cannon or the rocket class: one entry per
// hash, sorted by hash, in storage asked for once, when the registry is filled (and released
// at unload). Entries are added or overwritten, never removed. Empty (null, 0) at load.
struct WeaponInfoRegistryRecord {
    WeaponInfoEntry* entries;
    std::size_t count;
    ~WeaponInfoRegistryRecord();
};

extern WeaponInfoRegistryRecord WeaponInfoRegistry;

// Enters every indexed record of the host's table, after the entries already held; a later
// record with the same hash wins. Counts the records first and asks the platform for their
// storage once: when that memory is not given, the registry stays as it was (empty, in the
// plugin's flow, so the next armed pilot set-up tries again). Leaves the registry
// unchanged when the table is not found or cannot be read; unreadable or null records are
// skipped (stepwise_readers.h tells where a fill stopped, for the tests).
void FillWeaponInfoRegistry();
// The stored flag, or false for a hash without an entry. Asks for no memory.
bool IsCannonWeapon(std::uint32_t weaponHash);
bool IsWeaponInfoRegistryEmpty();
