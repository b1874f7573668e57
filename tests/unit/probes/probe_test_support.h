// Shared set-up of the probe tests: the probes' module state reset, the stand-in host image as
// the searched range, and an arena of host objects that the tests lay out byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host_image.h"
#include "probes/code_pattern_cache.h"
#include "probes/vehicle_weapon_list.h"
#include "sim_platform.h"
#include "test_seams.h"

// The weapon hashes of a list, in its order.
inline std::vector<std::uint32_t> WeaponHashes(const VehicleWeaponList& list) {
    std::vector<std::uint32_t> hashes;
    for (const VehicleWeaponEntry& entry : list) {
        hashes.push_back(entry.weaponHash);
    }
    return hashes;
}

// Host memory the tests fill in place. Offsets are bytes from the arena's start; addresses
// of the arena go into its own pointer fields, so that the readers follow real pointers.
struct HostArena {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(1 << 16);

    const std::uint8_t* At(std::size_t offset) const { return bytes.data() + offset; }
    std::uint64_t AddressOf(std::size_t offset) const { return reinterpret_cast<std::uint64_t>(At(offset)); }
    void Put32(std::size_t offset, std::uint32_t value) { std::memcpy(&bytes[offset], &value, sizeof value); }
    void Put64(std::size_t offset, std::uint64_t value) { std::memcpy(&bytes[offset], &value, sizeof value); }
    void PutPointer(std::size_t offset, std::size_t target) { Put64(offset, AddressOf(target)); }
    std::uint32_t Get32(std::size_t offset) const {
        std::uint32_t value;
        std::memcpy(&value, &bytes[offset], sizeof value);
        return value;
    }
    // Declares [offset, offset + size) to the platform with the given access.
    void Declare(std::size_t offset, std::size_t size, bool readable, bool writable) const {
        SimPlatform::AddRegion(At(offset), size, readable, writable);
    }
};

// Every probe test starts from a freshly loaded module: empty cache and registry, the stand-in
// host image as the host's executable, readable code, and an arena that is readable and
// writable.
// Entity handles resolve through the image's own resolver routine to `entities`.
class ProbeTest : public testing::Test {
  protected:
    HostArena arena;
    std::vector<void*> entities;
    HostEntityPool pool{};
    HostEntityPool* savedPool = nullptr;

    void SetUp() override {
        SimPlatform::Reset();
        ResetProbeState();
        savedPool = HostImageEntityPool;
        HostImageWeaponInfoTable = {};
        UseHostImage();
        arena.Declare(0, arena.bytes.size(), true, true);
        SimPlatform::AddRegion(&HostImageWeaponInfoTable, sizeof HostImageWeaponInfoTable, true, false);
    }

    void TearDown() override {
        HostImageEntityPool = savedPool;
        HostImageWeaponInfoTable = {};
        SimPlatform::Reset();
        ResetProbeState();
    }

    // For the cases of a table that each start from a fresh fixture.
    void Restart() {
        TearDown();
        SetUp();
    }

    static void UseHostImage() {
        const auto size = static_cast<std::uint32_t>(HostImageEnd - HostImageBegin);
        SimPlatform::SetHostImage(HostImageBegin, size);
        SimPlatform::AddCodeRegion(HostImageBegin, size);
    }

    // Cuts the searched image where the given one of its patterns starts: the patterns before
    // it are found, it and those after it are not.
    static void UseHostImageUpTo(const std::uint8_t* pattern) {
        SimPlatform::SetHostImage(HostImageBegin, static_cast<std::uint32_t>(pattern - HostImageBegin));
    }

    // Handle i names the entity object at arena offset objectOffsets[i] (SIZE_MAX: none).
    void SetEntities(const std::vector<std::size_t>& objectOffsets) {
        entities.clear();
        for (const std::size_t offset : objectOffsets) {
            entities.push_back(offset == SIZE_MAX ? nullptr : const_cast<std::uint8_t*>(arena.At(offset)));
        }
        pool = {static_cast<std::uint32_t>(entities.size()), 0, entities.data()};
        HostImageEntityPool = &pool;
    }
};

// For the readers that look up an entity: handle 0 names the entity object at 0x100 of the
// arena, handle 1 none.
class EntityReaderTest : public ProbeTest {
  public:
    static constexpr std::size_t Entity = 0x100;

  protected:
    void SetUp() override {
        ProbeTest::SetUp();
        SetEntities({Entity, SIZE_MAX});
    }
};

// One way of spoiling a reader's walk through host memory: what is changed, the handle the
// reader is then asked for, and the step at which it must stop.
template <typename Step>
struct SpoiledWalk {
    const char* name;
    void (*spoil)(HostArena& host);
    std::int32_t handle;
    Step step;
};

// The ways the entity lookup that the permission and the weapon-list readers share can fail
// (in an EntityReaderTest), then the reader's own.
template <typename Step>
std::vector<SpoiledWalk<Step>> WithEntityLookupFailures(std::initializer_list<SpoiledWalk<Step>> own) {
    std::vector<SpoiledWalk<Step>> all = {
        {"resolver not found", [](HostArena&) { ProbeCache.resolverSearched = true; }, 0,
         Step::ResolverMissing},
        {"resolver's bytes not in executable memory",
         [](HostArena&) {
             SimPlatform::AddRegion(HostImageBegin, static_cast<std::size_t>(HostImageEnd - HostImageBegin),
                                    true, false);
         },
         0, Step::ResolverNotCode},
        {"handle resolves to no object", [](HostArena&) {}, 1, Step::NoEntityObject},
        {"handle unknown to the host", [](HostArena&) {}, 7, Step::NoEntityObject},
    };
    all.insert(all.end(), own.begin(), own.end());
    return all;
}
