// Natively the stand-in host image is linked into the test program itself. Kept out of the
// world, which under Wine lives in the stand-in script hook while the image lives in the host
// executable, so the world only ever gets the image's addresses handed to it.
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
