// The stand-in host image of host_image.S, as C++ sees it.
#pragma once

#include <cstdint>

#include "host_image_layout.h"

struct HostEntityPool {
    std::uint32_t count;
    std::uint32_t padding;
    void** objects;
};

struct HostWeaponInfoTable {
    void** records;
    std::uint16_t count;
};

extern "C" {
extern const std::uint8_t HostImageBegin[];
extern const std::uint8_t HostImageEnd[];
extern const std::uint8_t HostImageResolver[];
extern const std::uint8_t HostImageRappelPermissionPattern[];
extern const std::uint8_t HostImageWeaponBlockPattern[];
extern const std::uint8_t HostImageWeaponInfoTablePattern[];
// The pages the image's code fills, from HostImageBegin (page-aligned) on, and the one page of
// its data: the pool slot and the weapon-info table descriptor.
extern const std::uint8_t HostImageCodePagesEnd[];
extern std::uint8_t HostImageDataPage[];
// The slot the resolver reads the pool address from.
extern HostEntityPool* HostImageEntityPool;
extern HostWeaponInfoTable HostImageWeaponInfoTable;
}
