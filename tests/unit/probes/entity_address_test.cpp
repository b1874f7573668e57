#include "probes/entity_address.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host_objects_layout.h"
#include "probe_test_support.h"
#include "probes/stepwise_readers.h"

namespace {

namespace Layout = HostObjectsLayout;

// A copy of the routine lives in the arena, which is data: calling it would fault on its
// non-executable page.
class EntityAddressTest : public EntityReaderTest {
  protected:
    static constexpr std::size_t Copy = 0x4000;
    static constexpr std::size_t RoutineBytes = 0x40;

    void SetUp() override {
        EntityReaderTest::SetUp();
        std::memcpy(&arena.bytes[Copy], HostImageResolver, RoutineBytes);
    }
};

TEST_F(EntityAddressTest, CallsTheResolverOnlyWhereAllItsBytesAreCodeThatMayRun) {
    struct Case {
        const char* name;
        // A function rather than a stored address, so that a case can change the regions after the
        // restart and just before the lookup.
        const void* (*resolver)(HostArena& host);
        EntityStep step;
    };
    const Case cases[] = {
        {"the routine in the image's code", [](HostArena&) -> const void* { return HostImageResolver; },
         EntityStep::Found},
        {"no routine", [](HostArena&) -> const void* { return nullptr; }, EntityStep::ResolverMissing},
        {"a copy of the routine in readable data",
         [](HostArena& host) -> const void* { return host.At(Copy); }, EntityStep::ResolverNotCode},
        {"the routine's last bytes on a page that may not run",
         [](HostArena&) -> const void* {
             // The region begins ten bytes into the routine, so the first bytes keep their old
             // entry and the later ones fall under one that may not run. A check of the first byte
             // alone would let this case through.
             SimPlatform::AddRegion(HostImageResolver + 10, RoutineBytes, true, false);
             return HostImageResolver;
         },
         EntityStep::ResolverNotCode},
        {"the routine in memory the platform knows nothing of",
         [](HostArena&) -> const void* {
             // The routine itself is unchanged and could run; with no region to vouch for it, it
             // still counts as not code.
             SimPlatform::ClearRegions();
             return HostImageResolver;
         },
         EntityStep::ResolverNotCode},
    };
    for (const Case& c : cases) {
        Restart();
        const void* resolver = c.resolver(arena);
        const EntityLookup lookup = ResolveEntityAddress(resolver, 0);
        EXPECT_EQ(lookup.step, c.step) << c.name;
        EXPECT_EQ(lookup.entity, c.step == EntityStep::Found ? arena.At(Entity) : nullptr) << c.name;
    }
    Restart();
    // The resolver is good here, so the step reports the missing object at index 1 and not a
    // refused routine.
    EXPECT_EQ(ResolveEntityAddress(HostImageResolver, 1).step, EntityStep::NoEntityObject);
}

// Another host build could hold the resolver's bytes in data, before any code that matches: the
// search finds them there, and the readers then treat the resolver as not found.
TEST_F(EntityAddressTest, AResolverMatchInDataIsNeverCalledByTheReaders) {
    const auto imageSize = static_cast<std::size_t>(HostImageEnd - HostImageBegin);
    // The copy has the same bytes as the image, so the search matches in it, but it lives in a
    // vector's memory.
    std::vector<std::uint8_t> dataImage(HostImageBegin, HostImageEnd);
    SimPlatform::SetHostImage(dataImage.data(), static_cast<std::uint32_t>(imageSize));
    SimPlatform::AddRegion(dataImage.data(), imageSize, true, false);
    // Gives the entity a record with a permission word, so that a reader going on past the refused
    // resolver would have something to change.
    arena.PutPointer(Entity + Layout::ObjectRecordPointer, 0x1000);
    arena.Put32(0x1000 + Layout::RappelPermissionWord, 0x1);
    // Taken after the setup writes, so a later difference can come only from the readers.
    const std::vector<std::uint8_t> before = arena.bytes;

    EXPECT_EQ(Stepwise::ForceRappelPermission(0), RappelPermissionStep::ResolverNotCode);
    EXPECT_TRUE(arena.bytes == before) << "nothing written";
    VehicleWeaponList list;
    EXPECT_EQ(Stepwise::BuildVehicleWeaponList(0, list), VehicleWeaponListStep::ResolverNotCode);
    EXPECT_TRUE(list.empty());
    // Shows that the refusal came after a successful search: the cached address lies inside the
    // copy, so the readers did not stop merely because nothing matched.
    const auto* found = static_cast<const std::uint8_t*>(ProbeCache.resolver);
    EXPECT_TRUE(found >= dataImage.data() && found < dataImage.data() + imageSize)
        << "the search found the match in data";
}

} // namespace
