// The plugin's only doors to the operating system. HeliCrew.asi compiles platform_windows.cpp;
// the tests link their own implementation, so that the logic above runs natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Platform {

// Full path of the module's own file, as GetModuleFileNameA gives it: NUL-terminated, cut to
// size - 1 characters when longer. Returns the number of characters written; 0 when the
// query fails, and the buffer then holds an empty text. A size of 0 writes nothing.
std::size_t ModuleFileName(void* module, char* buffer, std::size_t size);

// Whether a path from ModuleFileName is valid text in the file-system code page. A path that
// the platform cut inside a multi-byte character is not, and names no file.
bool IsFileSystemText(const char* path);

// The host's main executable image: base and size, both 0 when the query fails.
struct ModuleRange {
    const std::uint8_t* base;
    std::uint32_t size;
};
ModuleRange HostModuleRange();

// The run of pages around an address that share one state and protection, as VirtualQuery
// reports it. readable: committed and readable without a fault; writable: also writable.
struct MemoryRegion {
    std::uintptr_t base;
    std::uintptr_t size;
    bool readable;
    bool writable;
};
// False when nothing is known about the address (outside the process's address space);
// the region is then left as it was.
bool QueryMemory(const void* address, MemoryRegion& region);

// Milliseconds since the system started, as GetTickCount64 counts them.
std::uint64_t TickCount();

// Calls the host routine that turns a script handle into the address of the entity's object.
// The routine follows the Windows x64 calling convention, here and in native tests alike.
inline void* CallEntityAddressResolver(const void* routine, std::int32_t handle) {
    using Resolver = void*(__attribute__((ms_abi))*)(std::int32_t);
    Resolver resolve;
    std::memcpy(&resolve, &routine, sizeof resolve);
    return resolve(handle);
}

} // namespace Platform
