// Where the host keeps what the probes walk, in bytes, as the simulated world lays its objects
// out and as the end-to-end scenarios reach into them. Spelled here for the tests on their own,
// not taken from the plugin, so that a wrong offset cannot hide in both the plugin and the world
// that checks it.
#pragma once

#include <cstddef>

#include "host_image_layout.h"

namespace HostObjectsLayout {

// A vehicle's entity object: its record at +32, its weapon block at the offset the weapon block
// pattern names.
inline constexpr std::size_t ObjectRecordPointer = 32;
inline constexpr std::size_t ObjectWeaponBlock = HOST_WEAPON_BLOCK_OFFSET;
// The vehicle record's rappel permission word, 4 bytes beyond the field the rappel permission pattern names.
inline constexpr std::size_t RappelPermissionWord = HOST_RAPPEL_PERMISSION_OFFSET + 4;
// The weapon block: slot pointers from +104, their 32-bit count at +276.
inline constexpr std::size_t BlockSlots = 104;
inline constexpr std::size_t BlockSlotCount = 276;
// A slot leads to its first link, which holds the weapon-info record itself or leads on to a
// second link that does.
inline constexpr std::size_t SlotFirstLink = 24;
inline constexpr std::size_t LinkSecondLink = 24;
inline constexpr std::size_t HolderWeaponInfo = 64;
// A weapon-info record: its hash, its two class codes and the word that is nonzero for a record
// the host has indexed.
inline constexpr std::size_t InfoHash = 16;
inline constexpr std::size_t InfoFirstCode = 32;
inline constexpr std::size_t InfoSecondCode = 84;
inline constexpr std::size_t InfoIndexedWord = 680;

} // namespace HostObjectsLayout
