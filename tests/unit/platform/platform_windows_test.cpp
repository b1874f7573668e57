// The Windows side of the platform seam, run under Wine: above all, that the memory map is
// read right, since it is what keeps the probes from faulting inside the host.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/platform.h"

extern "C" {
__declspec(dllimport) void* __stdcall VirtualAlloc(void* address, std::size_t size, std::uint32_t type,
                                                   std::uint32_t protect);
__declspec(dllimport) int __stdcall VirtualFree(void* address, std::size_t size, std::uint32_t type);
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char* moduleName);
__declspec(dllimport) std::uint32_t
    __stdcall GetModuleFileNameW(void* module, wchar_t* fileName, std::uint32_t size);
}

namespace {

constexpr std::uint32_t MemCommit = 0x1000;
constexpr std::uint32_t MemReserve = 0x2000;
constexpr std::uint32_t MemRelease = 0x8000;
constexpr std::size_t Page = 4096;

TEST(PlatformWindows, MemoryQueriesTellReadableWritableAndExecutablePagesApart) {
    struct Case {
        const char* name;
        std::uint32_t type;
        std::uint32_t protect;
        bool readable;
        bool writable;
        bool executable;
    } const cases[] = {
        {"read-write", MemCommit | MemReserve, 0x04, true, true, false},
        {"read-only", MemCommit | MemReserve, 0x02, true, false, false},
        {"no access", MemCommit | MemReserve, 0x01, false, false, false},
        {"guard page", MemCommit | MemReserve, 0x04 | 0x100, false, false, false},
        {"execute only", MemCommit | MemReserve, 0x10, false, false, true},
        {"execute-read", MemCommit | MemReserve, 0x20, true, false, true},
        {"execute-read-write", MemCommit | MemReserve, 0x40, true, true, true},
        {"execute-read guard page", MemCommit | MemReserve, 0x20 | 0x100, false, false, false},
        {"reserved, not committed", MemReserve, 0x01, false, false, false},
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
        EXPECT_EQ(Platform::IsExecutable(inside), c.executable);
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

TEST(PlatformWindows, CodeOfThisProgramIsExecutableAndItsDataIsNot) {
    static const int data = 1;
    EXPECT_TRUE(Platform::IsExecutable(reinterpret_cast<const void*>(&Platform::HostModuleRange)));
    EXPECT_FALSE(Platform::IsExecutable(&data));
    EXPECT_FALSE(Platform::IsExecutable(nullptr));
}

TEST(PlatformWindows, ModuleFileNameIsTheWholePathAsUtf8) {
    wchar_t wide[1024] = {};
    const std::uint32_t wideLength = GetModuleFileNameW(nullptr, wide, 1024);
    ASSERT_GT(wideLength, 4u);
    const std::string_view path = Platform::ModuleFileName(GetModuleHandleA(nullptr));
    ASSERT_GT(path.size(), 4u);
    EXPECT_EQ(path.substr(path.size() - 4), ".exe");
    EXPECT_EQ(path.find('?'), std::string_view::npos);
    EXPECT_EQ(path.data()[path.size()], '\0');
    EXPECT_EQ(
        std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(path.data()), path.size())),
        std::filesystem::path(wide));
}

// Written and read back through the seam, and found by the system under its wide name.
TEST(PlatformWindows, FilesOpenByUtf8PathsInAnyScriptAndOfAnyLength) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "helicrew-platform-files";
    const std::u8string step(70, u8'd');
    const std::u8string folders[] = {u8"Вертолёт", u8"直升机",
                                     step + u8"\\" + step + u8"\\" + step + u8"\\" + step};
    for (const std::u8string& folder : folders) {
        const std::filesystem::path directory = root / std::filesystem::path(folder);
        std::filesystem::create_directories(directory);
        const std::u8string file = (directory / u8"Экипаж.ini").u8string();
        const char* utf8 = reinterpret_cast<const char*>(file.c_str());
        SCOPED_TRACE(utf8);
        EXPECT_GT(file.size(), folder.size());

        std::FILE* written = Platform::OpenFile(utf8, Platform::FileAccess::Write);
        ASSERT_NE(written, nullptr);
        EXPECT_GE(std::fputs("73 52 51 47", written), 0);
        std::fclose(written);
        EXPECT_TRUE(std::filesystem::exists(directory / u8"Экипаж.ini"));

        std::FILE* read = Platform::OpenFile(utf8, Platform::FileAccess::Read);
        ASSERT_NE(read, nullptr);
        char text[16] = {};
        EXPECT_EQ(std::fread(text, 1, sizeof text - 1, read), 11u);
        std::fclose(read);
        EXPECT_STREQ(text, "73 52 51 47");
        // Removed by the extended-length form: the library's own calls stop at 260 characters.
        std::filesystem::remove(std::filesystem::path(L"\\\\?\\" + (directory / u8"Экипаж.ini").wstring()));
        for (std::filesystem::path inside = directory; inside != root; inside = inside.parent_path()) {
            std::filesystem::remove(std::filesystem::path(L"\\\\?\\" + inside.wstring()));
        }
    }
    EXPECT_EQ(Platform::OpenFile("\xC3(", Platform::FileAccess::Read), nullptr) << "not UTF-8 text";
    std::filesystem::remove(root);
}

TEST(PlatformWindows, TickCountCountsMillisecondsSinceStart) {
    const std::uint64_t first = Platform::TickCount();
    const std::uint64_t second = Platform::TickCount();
    EXPECT_GT(first, 0u);
    EXPECT_GE(second, first);
}

} // namespace
