/*
 * Allocates, frees and reprotects whole pages, through VirtualAlloc and its relatives on Windows
 * and mmap elsewhere. Each branch has its own ProtectionOf to translate SimPageAccess, and sizes
 * are counts of SimPageSize.
 */
#include "sim_pages.h"

#ifdef _WIN32

#include "windows_api.h"

namespace {

std::uint32_t ProtectionOf(SimPageAccess access) {
    switch (access) {
    case SimPageAccess::Read:
        return WinPageReadOnly;
    case SimPageAccess::ReadWrite:
        return WinPageReadWrite;
    case SimPageAccess::None:
        break;
    }
    return WinPageNoAccess;
}

} // namespace

std::uint8_t* SimAllocatePages(std::size_t count) {
    return static_cast<std::uint8_t*>(
        VirtualAlloc(nullptr, count * SimPageSize, WinMemCommit | WinMemReserve, WinPageReadWrite));
}

// Releasing takes size 0 and frees the whole reservation, so the pointer must be the one
// SimAllocatePages returned.
void SimFreePages(std::uint8_t* pages, std::size_t /*count*/) {
    VirtualFree(pages, 0, WinMemRelease);
}

bool SimProtectPages(std::uint8_t* page, std::size_t count, SimPageAccess access) {
    // VirtualProtect fails without a place to store the old protection, so one is passed although
    // it is not read.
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
    // mmap reports failure as MAP_FAILED, which is not null, so it is translated for callers that
    // test for null.
    return pages == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(pages);
}

void SimFreePages(std::uint8_t* pages, std::size_t count) {
    munmap(pages, count * SimPageSize);
}

bool SimProtectPages(std::uint8_t* page, std::size_t count, SimPageAccess access) {
    return mprotect(page, count * SimPageSize, ProtectionOf(access)) == 0;
}

#endif
