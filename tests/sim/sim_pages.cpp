#include "sim_pages.h"

#ifdef _WIN32

extern "C" {
__declspec(dllimport) void* __stdcall VirtualAlloc(void* address, std::size_t size, std::uint32_t type,
                                                   std::uint32_t protect);
__declspec(dllimport) int __stdcall VirtualFree(void* address, std::size_t size, std::uint32_t type);
__declspec(dllimport) int __stdcall VirtualProtect(void* address, std::size_t size, std::uint32_t protect,
                                                   std::uint32_t* oldProtect);
}

namespace {

constexpr std::uint32_t MemCommitReserve = 0x3000;
constexpr std::uint32_t MemRelease = 0x8000;

std::uint32_t ProtectionOf(SimPageAccess access) {
    switch (access) {
    case SimPageAccess::Read:
        return 0x02; // PAGE_READONLY
    case SimPageAccess::ReadWrite:
        return 0x04; // PAGE_READWRITE
    case SimPageAccess::None:
        break;
    }
    return 0x01; // PAGE_NOACCESS
}

} // namespace

std::uint8_t* SimAllocatePages(std::size_t count) {
    return static_cast<std::uint8_t*>(VirtualAlloc(nullptr, count * SimPageSize, MemCommitReserve, 0x04));
}

void SimFreePages(std::uint8_t* pages, std::size_t /*count*/) {
    VirtualFree(pages, 0, MemRelease);
}

bool SimProtectPages(std::uint8_t* page, std::size_t count, SimPageAccess access) {
    std::uint32_t old = 0;
    return VirtualProtect(page, count * SimPageSize, ProtectionOf(access), &old) != 0;
}

#else

#include <sys/mman.h>

namespace {

int ProtectionOf(SimPageAccess access) {
    switch (access) {
    case SimPageAccess::Read:
        return PROT_READ;
    case SimPageAccess::ReadWrite:
        return PROT_READ | PROT_WRITE;
    case SimPageAccess::None:
        break;
    }
    return PROT_NONE;
}

} // namespace

std::uint8_t* SimAllocatePages(std::size_t count) {
    void* const pages =
        mmap(nullptr, count * SimPageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(pages);
}

void SimFreePages(std::uint8_t* pages, std::size_t count) {
    munmap(pages, count * SimPageSize);
}

bool SimProtectPages(std::uint8_t* page, std::size_t count, SimPageAccess access) {
    return mprotect(page, count * SimPageSize, ProtectionOf(access)) == 0;
}

#endif
