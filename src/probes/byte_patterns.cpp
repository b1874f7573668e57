/*
 * Spells out four runs of host code, each as a mask and a byte array, and joins the two into a
 * BytePattern. The assertions hold each mask, its NUL not counted, to the length of its bytes. No
 * plan is given, so plan stays null and the scanner makes one at every search.
 */
#include "probes/byte_pattern.h"

namespace {

constexpr char ResolverMask[] = "xxxxxxxx????xxxxxxx";
constexpr std::uint8_t ResolverBytes[] = {0x83, 0xF9, 0xFF, 0x74, 0x31, 0x4C, 0x8B, 0x0D, 0x00, 0x00,
                                          0x00, 0x00, 0x44, 0x8B, 0xC1, 0x49, 0x8B, 0x41, 0x08};
constexpr char RappelFlagMask[] = "xxxxxxx????xxx";
constexpr std::uint8_t RappelFlagBytes[] = {0x48, 0x85, 0xC0, 0x74, 0x3C, 0x8B, 0x80,
                                            0x00, 0x00, 0x00, 0x00, 0xC1, 0xE8, 0x0F};
// Two wildcard runs: the displacement in bytes 3 to 6, and the jump distance in byte 11, after the
// opcode 74. The 00 at these places is only a filler that matches any byte.
constexpr char WeaponBlockMask[] = "xxx????xxxx?xx";
constexpr std::uint8_t WeaponBlockBytes[] = {0x48, 0x8B, 0x9B, 0x00, 0x00, 0x00, 0x00,
                                             0x48, 0x85, 0xDB, 0x74, 0x00, 0x33, 0xF6};
constexpr char WeaponInfoTableMask[] = "xxx????xxxxxxxxxxxxxxxx";
constexpr std::uint8_t WeaponInfoTableBytes[] = {0x48, 0x8B, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x43,
                                                 0x8D, 0x14, 0x11, 0xD1, 0xFA, 0x48, 0x8B, 0x0C,
                                                 0xD3, 0x44, 0x3B, 0x59, 0x10, 0x74, 0x13};

// A mask shorter than its bytes would hide bytes from the search; a longer one reads past them.
static_assert(sizeof ResolverMask - 1 == sizeof ResolverBytes);
static_assert(sizeof RappelFlagMask - 1 == sizeof RappelFlagBytes);
static_assert(sizeof WeaponBlockMask - 1 == sizeof WeaponBlockBytes);
static_assert(sizeof WeaponInfoTableMask - 1 == sizeof WeaponInfoTableBytes);

} // namespace

const BytePattern ResolverPattern{ResolverMask, ResolverBytes};
const BytePattern RappelFlagPattern{RappelFlagMask, RappelFlagBytes};
const BytePattern WeaponBlockPattern{WeaponBlockMask, WeaponBlockBytes};
const BytePattern WeaponInfoTablePattern{WeaponInfoTableMask, WeaponInfoTableBytes};
