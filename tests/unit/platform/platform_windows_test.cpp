// The Windows side of the platform seam, run under Wine: above all, that the memory map is
// read right, since it is what keeps the probes from faulting inside the host.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

extern "C" {
__declspec(dllimport) void* __stdcall VirtualAlloc(void* address, std::size_t size, std::uint32_t type,
                                                   std::uint32_t protect);
__declspec(dllimport) int __stdcall VirtualFree(void* address, std::size_t size, std::uint32_t type);
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char* moduleName);
}

namespace {

constexpr std::uint32_t MemCommit = 0x1000;
constexpr std::uint32_t MemReserve = 0x2000;
constexpr std::uint32_t MemRelease = 0x8000;
constexpr std::size_t Page = 4096;

TEST(PlatformWindows, MemoryQueriesTellReadableAndWritablePagesApart) {
    struct Case {
        const char* name;
        std::uint32_t type;
        std::uint32_t protect;
        bool readable;
        bool writable;
    } const cases[] = {
        {"read-write", MemCommit | MemReserve, 0x04, true, true},
        {"read-only", MemCommit | MemReserve, 0x02, true, false},
        {"no access", MemCommit | MemReserve, 0x01, false, false},
        {"guard page", MemCommit | MemReserve, 0x04 | 0x100, false, false},
        {"execute only", MemCommit | MemReserve, 0x10, false, false},
        {"execute-read", MemCommit | MemReserve, 0x20, true, false},
        {"execute-read-write", MemCommit | MemReserve, 0x40, true, true},
        {"reserved, not committed", MemReserve, 0x01, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* const pages = VirtualAlloc(nullptr, 2 * Page, c.type, c.protect);
        ASSERT_NE(pages, nullptr);
        const auto* inside = static_cast<const std::uint8_t*>(pages) + Page + 100;
        Platform::MemoryRegion region{};
        ASSERT_TRUE(Platform::QueryMemory(inside, region));
        EXPECT_EQ(region.readable, c.readable);
        EXPECT_EQ(region.writable, c.writable);
        const auto at = reinterpret_cast<std::uintptr_t>(inside);
        EXPECT_LE(region.base, at);
        EXPECT_GT(region.base + region.size, at) << "the region holds the address asked about";
        VirtualFree(pages, 0, MemRelease);
    }
}

TEST(PlatformWindows, HostModuleRangeIsTheMainExecutablesImage) {
    const Platform::ModuleRange range = Platform::HostModuleRange();
    EXPECT_EQ(range.base, GetModuleHandleA(nullptr));
    const auto code = reinterpret_cast<std::uintptr_t>(&Platform::HostModuleRange);
    const auto base = reinterpret_cast<std::uintptr_t>(range.base);
    EXPECT_TRUE(code >= base && code < base + range.size) << "this program's code lies inside the range";
}

TEST(PlatformWindows, ModuleFileNameIsCutToTheBufferAndAlwaysEnded) {
    void* const module = GetModuleHandleA(nullptr);
    char path[260];
    const std::size_t length = Platform::ModuleFileName(module, path, sizeof path);
    ASSERT_GT(length, 4u);
    EXPECT_EQ(std::strlen(path), length);
    EXPECT_STREQ(path + length - 4, ".exe");
    EXPECT_TRUE(Platform::IsFileSystemText(path));

    char small[5];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(Platform::ModuleFileName(module, small, sizeof small), 4u);
    EXPECT_EQ(small[4], '\0');
    EXPECT_EQ(std::strncmp(small, path, 4), 0);
    EXPECT_EQ(Platform::ModuleFileName(module, small, 0), 0u);
}

TEST(PlatformWindows, TickCountCountsMillisecondsSinceStart) {
    const std::uint64_t first = Platform::TickCount();
    const std::uint64_t second = Platform::TickCount();
    EXPECT_GT(first, 0u);
    EXPECT_GE(second, first);
}

} // namespace
