// The tests' view of the plugin's weapon-info registry: its entries as a map, and a registry
// set to given entries as if a table had filled it.
#pragma once

#include <cstdint>
#include <map>

#include "platform/platform.h"
#include "probes/weapon_info_registry.h"

inline std::map<std::uint32_t, bool> RegistryContents() {
    std::map<std::uint32_t, bool> contents;
    for (std::size_t i = 0; i < WeaponInfoRegistry.count; ++i) {
        contents[WeaponInfoRegistry.entries[i].weaponHash] = WeaponInfoRegistry.entries[i].isCannon;
    }
    return contents;
}

// The storage the registry held is released, as a fill that replaces it does.
inline void SetRegistryContents(const std::map<std::uint32_t, bool>& contents) {
    auto* const entries =
        contents.empty()
            ? nullptr
            : static_cast<WeaponInfoEntry*>(Platform::Allocate(contents.size() * sizeof(WeaponInfoEntry)));
    std::uint32_t order = 0;
    for (const auto& [hash, isCannon] : contents) {
        entries[order] = {hash, order, isCannon};
        ++order;
    }
    Platform::Release(WeaponInfoRegistry.entries);
    WeaponInfoRegistry.entries = entries;
    WeaponInfoRegistry.count = contents.size();
}
