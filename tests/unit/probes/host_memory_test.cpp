#include "probes/host_memory.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "probe_test_support.h"

namespace {

using HostMemoryTest = ProbeTest;

// Over a layout of the arena: [0, 256) read-write, [256, 512) read-only, [512, 768) declared
// unreadable, [768, 1024) not declared, [1024, 1280) read-write.
struct AccessCase {
    std::size_t offset;
    std::size_t size;
    bool readable;
    bool writable;
};

const AccessCase AccessCases[] = {
    {0, 8, true, true},      {248, 8, true, true},   {252, 8, true, false}, // across into read-only
    {256, 256, true, false}, {508, 8, false, false},                        // into unreadable
    {600, 4, false, false},  {800, 4, false, false}, {1020, 8, false, false}, {1024, 256, true, true},
    {0, 512, true, false},   {0, 0, true, true},     {512, 0, true, true},    {1000, 0, true, true},
};

TEST_F(HostMemoryTest, ChecksEveryByteOfTheRangeAgainstTheRegions) {
    SimPlatform::ClearRegions();
    arena.Declare(0, 256, true, true);
    arena.Declare(256, 256, true, false);
    arena.Declare(512, 256, false, false);
    arena.Declare(1024, 256, true, true);
    for (const AccessCase& c : AccessCases) {
        HostMemoryReader reader;
        EXPECT_EQ(IsHostReadable(reader, arena.At(c.offset), c.size), c.readable)
            << "[" << c.offset << ", +" << c.size << ")";
        HostMemoryReader writer;
        EXPECT_EQ(IsHostWritable(writer, arena.At(c.offset), c.size), c.writable)
            << "[" << c.offset << ", +" << c.size << ")";
    }
}

TEST_F(HostMemoryTest, RefusesARangeThatWrapsAroundTheAddressSpace) {
    SimPlatform::AddRegion(reinterpret_cast<const void*>(UINTPTR_MAX - 4095), 4095, true, true);
    HostMemoryReader reader;
    const auto* nearTop = reinterpret_cast<const void*>(UINTPTR_MAX - 3);
    EXPECT_FALSE(IsHostReadable(reader, nearTop, 8));
    EXPECT_TRUE(IsHostReadable(reader, nearTop, 3));
}

TEST_F(HostMemoryTest, AsksThePlatformOncePerRegionThatAReaderMeets) {
    HostMemoryReader reader;
    const std::size_t before = SimPlatform::QueryCount();
    for (std::size_t offset = 0; offset < 4096; offset += 8) {
        ASSERT_TRUE(IsHostReadable(reader, arena.At(offset), 8));
    }
    EXPECT_EQ(SimPlatform::QueryCount(), before + 1);
    // Another region, and back: each is asked for once more, since a reader keeps only one.
    EXPECT_TRUE(IsHostReadable(reader, HostImageBegin, 4));
    EXPECT_TRUE(IsHostReadable(reader, arena.At(16), 4));
    EXPECT_EQ(SimPlatform::QueryCount(), before + 3);
}

TEST_F(HostMemoryTest, FailedReadsAndWritesLeaveBothSidesUntouched) {
    SimPlatform::ClearRegions();
    arena.Declare(0, 64, true, false);
    arena.Declare(64, 64, false, false);
    arena.Put32(0, 0x11223344);
    arena.Put32(64, 0x55667788);
    HostMemoryReader reader;
    std::uint32_t value = 7;
    EXPECT_FALSE(ReadHost(reader, nullptr, value));
    EXPECT_FALSE(ReadHost(reader, arena.At(64), value));
    EXPECT_FALSE(ReadHost(reader, arena.At(62), value));
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(ReadHost(reader, arena.At(0), value));
    EXPECT_EQ(value, 0x11223344u);

    EXPECT_FALSE(WriteHost(reader, arena.At(0), std::uint32_t{1}));
    EXPECT_FALSE(WriteHost(reader, arena.At(64), std::uint32_t{1}));
    EXPECT_FALSE(WriteHost(reader, nullptr, std::uint32_t{1}));
    EXPECT_EQ(arena.Get32(0), 0x11223344u);
    EXPECT_EQ(arena.Get32(64), 0x55667788u);
}

} // namespace
