#include "probes/entity_address.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "probe_test_support.h"
#include "probes/rappel_permission.h"
#include "probes/vehicle_weapon_list.h"

namespace {

// Handle 0 names the entity object at 0x100 of the arena. Copies of the routine live in the
// arena, which is data: calling one would fault on its non-executable page.
class EntityAddressTest : public ProbeTest {
  protected:
    static constexpr std::size_t Entity = 0x100;
    static constexpr std::size_t Copy = 0x4000;
    static constexpr std::size_t RoutineBytes = 0x40;

    void SetUp() override {
        ProbeTest::SetUp();
        SetEntities({Entity});
        std::memcpy(&arena.bytes[Copy], HostImageResolver, RoutineBytes);
    }
};

TEST_F(EntityAddressTest, CallsTheResolverOnlyWhereAllItsBytesAreCodeThatMayRun) {
    struct Case {
        const char* name;
        const void* (*resolver)(HostArena& host);
        bool found;
    };
    const Case cases[] = {
        {"the routine in the image's code", [](HostArena&) -> const void* { return HostImageResolver; },
         true},
        {"no routine", [](HostArena&) -> const void* { return nullptr; }, false},
        {"a copy of the routine in readable data",
         [](HostArena& host) -> const void* { return host.At(Copy); }, false},
        {"the routine's last bytes on a page that may not run",
         [](HostArena&) -> const void* {
             SimPlatform::AddRegion(HostImageResolver + 10, RoutineBytes, true, false);
             return HostImageResolver;
         },
         false},
        {"the routine in memory the platform knows nothing of",
         [](HostArena&) -> const void* {
             SimPlatform::ClearRegions();
             return HostImageResolver;
         },
         false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        const void* resolver = c.resolver(arena);
        EXPECT_EQ(ResolveEntityAddress(resolver, 0), c.found ? arena.At(Entity) : nullptr) << c.name;
    }
}

// Another host build could hold the resolver's bytes in data, before any code that matches: the
// search finds them there, and the readers then treat the resolver as not found.
TEST_F(EntityAddressTest, AResolverMatchInDataIsNeverCalledByTheReaders) {
    const auto imageSize = static_cast<std::size_t>(HostImageEnd - HostImageBegin);
    std::vector<std::uint8_t> dataImage(HostImageBegin, HostImageEnd);
    SimPlatform::SetHostImage(dataImage.data(), static_cast<std::uint32_t>(imageSize));
    SimPlatform::AddRegion(dataImage.data(), imageSize, true, false);
    arena.PutPointer(Entity + 32, 0x1000);
    arena.Put32(0x1000 + HOST_RAPPEL_FLAG_OFFSET + 4, 0x1);
    const std::vector<std::uint8_t> before = arena.bytes;

    ForceRappelPermission(0);
    EXPECT_TRUE(arena.bytes == before) << "nothing written";
    EXPECT_TRUE(BuildVehicleWeaponList(0).empty());
    const auto* found = static_cast<const std::uint8_t*>(ProbeCache.resolver);
    EXPECT_TRUE(found >= dataImage.data() && found < dataImage.data() + imageSize)
        << "the search found the match in data";
}

} // namespace
