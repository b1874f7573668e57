// The Windows side of the platform seam, for HeliCrew.asi. The few system functions it needs
// are declared here by hand, with their documented x64 signatures.
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace {

struct ModuleInformation { // MODULEINFO
    void* baseOfDll;
    std::uint32_t sizeOfImage;
    void* entryPoint;
};

struct MemoryBasicInformation { // MEMORY_BASIC_INFORMATION, 64-bit layout
    void* baseAddress;
    void* allocationBase;
    std::uint32_t allocationProtect;
    std::uint16_t partitionId;
    std::size_t regionSize;
    std::uint32_t state;
    std::uint32_t protect;
    std::uint32_t type;
};
static_assert(sizeof(MemoryBasicInformation) == 48);

constexpr std::uint32_t MemCommit = 0x1000;
constexpr std::uint32_t PageNoAccess = 0x01;
constexpr std::uint32_t PageGuard = 0x100;
constexpr std::uint32_t ReadableProtections = 0x02 | 0x04 | 0x08 | 0x20 | 0x40 | 0x80;
constexpr std::uint32_t WritableProtections = 0x04 | 0x08 | 0x40 | 0x80;
constexpr std::uint32_t ErrorOnInvalidChars = 0x08; // MB_ERR_INVALID_CHARS
constexpr std::uint32_t AnsiCodePage = 0;           // CP_ACP
constexpr std::uint32_t OemCodePage = 1;            // CP_OEMCP

} // namespace

extern "C" {
__declspec(dllimport) std::uint32_t
    __stdcall GetModuleFileNameA(void* module, char* fileName, std::uint32_t size);
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char* moduleName);
__declspec(dllimport) void* __stdcall GetCurrentProcess();
__declspec(dllimport) int __stdcall K32GetModuleInformation(void* process, void* module,
                                                            ModuleInformation* info, std::uint32_t size);
__declspec(dllimport) std::size_t
    __stdcall VirtualQuery(const void* address, MemoryBasicInformation* info, std::size_t length);
__declspec(dllimport) std::uint64_t __stdcall GetTickCount64();
__declspec(dllimport) int __stdcall AreFileApisANSI();
__declspec(dllimport) int __stdcall MultiByteToWideChar(std::uint32_t codePage, std::uint32_t flags,
                                                        const char* text, int length, wchar_t* wide,
                                                        int wideLength);
}

namespace Platform {

std::size_t ModuleFileName(void* module, char* buffer, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint32_t capacity = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
    const std::uint32_t length = GetModuleFileNameA(module, buffer, capacity);
    // Older systems leave a cut path without its terminating NUL.
    const std::size_t written = length >= capacity ? capacity - 1 : length;
    buffer[written] = '\0';
    return written;
}

bool IsFileSystemText(const char* path) {
    const std::uint32_t codePage = AreFileApisANSI() ? AnsiCodePage : OemCodePage;
    return MultiByteToWideChar(codePage, ErrorOnInvalidChars, path, -1, nullptr, 0) > 0;
}

ModuleRange HostModuleRange() {
    ModuleInformation info{};
    // Not tested: on failure the record stays zero and the range is empty.
    K32GetModuleInformation(GetCurrentProcess(), GetModuleHandleA(nullptr), &info, sizeof info);
    return ModuleRange{static_cast<const std::uint8_t*>(info.baseOfDll), info.sizeOfImage};
}

bool QueryMemory(const void* address, MemoryRegion& region) {
    MemoryBasicInformation info{};
    if (VirtualQuery(address, &info, sizeof info) == 0) {
        return false;
    }
    const bool committed = info.state == MemCommit;
    const bool readable = committed && (info.protect & (PageNoAccess | PageGuard)) == 0 &&
                          (info.protect & ReadableProtections) != 0;
    region.base = reinterpret_cast<std::uintptr_t>(info.baseAddress);
    region.size = info.regionSize;
    region.readable = readable;
    region.writable = readable && (info.protect & WritableProtections) != 0;
    return true;
}

std::uint64_t TickCount() {
    return GetTickCount64();
}

} // namespace Platform
