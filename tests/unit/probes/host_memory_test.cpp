/*
 * Checks the guarded access to host memory in two layers. The first tests compare range checks
 * with the regions that the simulated platform declares, including address wrap and the number of
 * queries a reader makes. The later ones read values and set bits where access must fail, first
 * because the map forbids it, then because real pages were protected although the map still allows
 * them. A reader carries its last region from one access to the next, so tests that need a clean
 * start make a new one.
 */
#include "probes/host_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "probe_test_support.h"
#include "sim_pages.h"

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

// A range passes only if all its bytes do: {252, 8} covers 252 to 259, four bytes read-write and
// four read-only, so it is readable but not writable. An empty range passes at any of the offsets
// tried, even at 512, which is unreadable, and at 1000, which is undeclared.
const AccessCase AccessCases[] = {
    {0, 8, true, true},      {248, 8, true, true},   {252, 8, true, false}, // across into read-only
    {256, 256, true, false}, {508, 8, false, false},                        // into unreadable
    {600, 4, false, false},  {800, 4, false, false}, {1020, 8, false, false}, {1024, 256, true, true},
    {0, 512, true, false},   {0, 0, true, true},     {512, 0, true, true},    {1000, 0, true, true},
};

TEST_F(HostMemoryTest, ChecksEveryByteOfTheRangeAgainstTheRegions) {
    // Drops the regions declared so far, so that only the four below count and the gap from 768 to
    // 1024 is really unknown.
    SimPlatform::ClearRegions();
    arena.Declare(0, 256, true, true);
    arena.Declare(256, 256, true, false);
    arena.Declare(512, 256, false, false);
    arena.Declare(1024, 256, true, true);
    for (const AccessCase& c : AccessCases) {
        // A new reader for each check, so that no region kept from the previous case can answer
        // for this one.
        HostMemoryReader reader;
        EXPECT_EQ(IsHostReadable(reader, arena.At(c.offset), c.size), c.readable)
            << "[" << c.offset << ", +" << c.size << ")";
        HostMemoryReader writer;
        EXPECT_EQ(IsHostWritable(writer, arena.At(c.offset), c.size), c.writable)
            << "[" << c.offset << ", +" << c.size << ")";
    }
}

TEST_F(HostMemoryTest, RefusesARangeThatWrapsAroundTheAddressSpace) {
    // The region's end is exclusive and equals UINTPTR_MAX, the highest end that does not wrap.
    SimPlatform::AddRegion(reinterpret_cast<const void*>(UINTPTR_MAX - 4095), 4095, true, true);
    HostMemoryReader reader;
    const auto* nearTop = reinterpret_cast<const void*>(UINTPTR_MAX - 3);
    // Eight bytes from UINTPTR_MAX - 3 would end at address 4 after wrapping, so a plain
    // comparison of that end with the region's end would wrongly pass.
    EXPECT_FALSE(IsHostReadable(reader, nearTop, 8));
    // Three bytes end exactly at the region's end, so closeness to the top alone is no reason to
    // refuse.
    EXPECT_TRUE(IsHostReadable(reader, nearTop, 3));
}

TEST_F(HostMemoryTest, AsksThePlatformOncePerRegionThatAReaderMeets) {
    HostMemoryReader reader;
    const std::size_t before = SimPlatform::QueryCount();
    // These are 512 checks within one region, which must cost a single query in total.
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
    // A marker that differs from the stored words, so a failed read that touched its output would
    // show.
    std::uint32_t value = 7;
    EXPECT_FALSE(ReadHost(reader, nullptr, value));
    EXPECT_FALSE(ReadHost(reader, arena.At(64), value));
    // Bytes 62 to 65 cross from the readable region into the unreadable one, and no part of the
    // value may be delivered.
    EXPECT_FALSE(ReadHost(reader, arena.At(62), value));
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(ReadHost(reader, arena.At(0), value));
    EXPECT_EQ(value, 0x11223344u);

    EXPECT_FALSE(SetHostBits(reader, arena.At(0), 0x80));
    EXPECT_FALSE(SetHostBits(reader, arena.At(64), 0x80));
    EXPECT_FALSE(SetHostBits(reader, arena.At(62), 0x80));
    EXPECT_FALSE(SetHostBits(reader, nullptr, 0x80));
    // Bit 0x80 is clear in 0x11223344, so a write that got through at offset 0 would leave
    // 0x112233C4.
    EXPECT_EQ(arena.Get32(0), 0x11223344u);
    EXPECT_EQ(arena.Get32(64), 0x55667788u);
}

// Pages the map still calls readable and writable, made no-access (page 1) or read-only (page 2)
// after the check, as another thread does: the access fails instead of faulting, leaves both
// sides untouched, and the reader asks the map afresh at its next access.
TEST_F(HostMemoryTest, AccessesToPagesRevokedAfterTheCheckFail) {
    std::uint8_t* const pages = SimAllocatePages(3);
    ASSERT_NE(pages, nullptr);
    // Must be in place before the accesses below, since some of them really fault.
    Platform::InstallFaultGuard();
    SimPlatform::AddRegion(pages, 3 * SimPageSize, true, true);
    // Fills the pages while they can still be written; after the next two calls this would fault.
    std::memset(pages, 0x5A, 3 * SimPageSize);
    ASSERT_TRUE(SimProtectPages(pages + SimPageSize, 1, SimPageAccess::None));
    ASSERT_TRUE(SimProtectPages(pages + 2 * SimPageSize, 1, SimPageAccess::Read));
    const struct {
        const char* name;
        std::size_t offset;
        bool write;
        bool succeeds;
    } cases[] = {
        {"read of a good page", 16, false, true},
        {"read of the no-access page", SimPageSize + 16, false, false},
        {"read straddling into the no-access page", SimPageSize - 4, false, false},
        {"read of the read-only page", 2 * SimPageSize + 16, false, true},
        {"write to the no-access page", SimPageSize + 16, true, false},
        {"write to the read-only page", 2 * SimPageSize + 16, true, false},
        {"write straddling into the no-access page", SimPageSize - 2, true, false},
        {"write to a good page", 32, true, true},
    };
    for (const auto& c : cases) {
        // Starts without a region, so haveRegion afterwards tells what this one access left
        // behind.
        HostMemoryReader reader;
        std::uint64_t value = 7;
        const bool done = c.write ? SetHostBits(reader, pages + c.offset, 0x80808080)
                                  : ReadHost(reader, pages + c.offset, value);
        EXPECT_EQ(done, c.succeeds) << c.name;
        EXPECT_EQ(reader.haveRegion, c.succeeds) << c.name << ": a fault drops the region the reader held";
        if (!c.write) {
            // The eight bytes of a good read are all 0x5A; a failed one leaves the marker 7, even
            // when its first four bytes were readable.
            EXPECT_EQ(value, c.succeeds ? 0x5A5A5A5A5A5A5A5Au : 7u) << c.name;
        }
    }
    SimProtectPages(pages, 3, SimPageAccess::ReadWrite);
    std::uint64_t readOnlyPage = 0;
    std::memcpy(&readOnlyPage, pages + 2 * SimPageSize + 16, sizeof readOnlyPage);
    EXPECT_EQ(readOnlyPage, 0x5A5A5A5A5A5A5A5Au) << "nothing was written to the read-only page";
    // The refused write began two bytes before the page's end, so these are the bytes that a
    // partial write would have changed.
    EXPECT_EQ(pages[SimPageSize - 2], 0x5A) << "nothing of the straddling word was written";
    EXPECT_EQ(pages[SimPageSize - 1], 0x5A) << "nothing of the straddling word was written";
    std::uint32_t written = 0;
    std::memcpy(&written, pages + 32, sizeof written);
    // 0x5A with bit 0x80 set is 0xDA, in each of the four bytes.
    EXPECT_EQ(written, 0xDADADADAu) << "the good page's word has the bits set";
    SimFreePages(pages, 3);
    Platform::RemoveFaultGuard();
}

} // namespace
