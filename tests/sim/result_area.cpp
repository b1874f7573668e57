#include "result_area.h"

#include <cstddef>

#ifdef _WIN32
extern "C" {
__declspec(dllimport) void* __stdcall VirtualAlloc(void* address, std::size_t size, std::uint32_t type,
                                                   std::uint32_t protect);
__declspec(dllimport) int __stdcall VirtualProtect(void* address, std::size_t size, std::uint32_t protect,
                                                   std::uint32_t* oldProtect);
}
namespace {
constexpr std::uint32_t MemCommitReserve = 0x3000;
constexpr std::uint32_t PageNoAccess = 0x01;
constexpr std::uint32_t PageReadWrite = 0x04;
void* AllocatePage() {
    return VirtualAlloc(nullptr, 4096, MemCommitReserve, PageReadWrite);
}
void Protect(void* page, bool accessible) {
    std::uint32_t old = 0;
    VirtualProtect(page, 4096, accessible ? PageReadWrite : PageNoAccess, &old);
}
} // namespace
#else
#include <sys/mman.h>
namespace {
void* AllocatePage() {
    return mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}
void Protect(void* page, bool accessible) {
    mprotect(page, 4096, accessible ? PROT_READ | PROT_WRITE : PROT_NONE);
}
} // namespace
#endif

std::uint64_t* ResultArea() {
    static void* const page = AllocatePage();
    return static_cast<std::uint64_t*>(page);
}

void LockResultArea() {
    Protect(ResultArea(), false);
}
void UnlockResultArea() {
    Protect(ResultArea(), true);
}
