// The host firing patterns the plugin gives its pilots, as the tests expect them. Spelled here
// for the tests on their own, not taken from the plugin, so that a wrong value cannot hide in
// both the plugin and the tests that check it.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t ExpectedCannonFiringPattern = 0x914E786F;
inline constexpr std::uint32_t ExpectedRocketFiringPattern = 0xE2CA3A71;
