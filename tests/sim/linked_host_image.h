// Natively the stand-in host image is linked into the test program itself, and the simulated
// platform seam has to be told where it lies. Kept out of the world, which only ever gets the
// image's addresses handed to it: under Wine the plugin finds the image through the system, and
// the host executable attaches the world itself (tests/e2e/game_session.cpp).
#pragma once

#include <cstdint>

#include "host_image.h"
#include "sim_platform.h"
#include "world.h"

// Declares the linked image as the host's executable image (code: readable, not writable) and
// attaches the world to its pool slot and weapon-info table. Call after SimPlatform::Reset and
// WorldReset.
inline void WorldAttachLinkedHostImage() {
    const auto size = static_cast<std::uint32_t>(HostImageEnd - HostImageBegin);
    SimPlatform::SetHostImage(HostImageBegin, size);
    SimPlatform::AddCodeRegion(HostImageBegin, size);
    WorldAttachHostImage(&HostImageEntityPool, &HostImageWeaponInfoTable);
}
