// The plugin's only doors to the operating system. HeliCrew.asi compiles platform_windows.cpp;
// the tests link their own implementation, so that the logic above runs natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace Platform {

// The most bytes a module path takes as UTF-8 text, its NUL included: any path the system
// allows, 32767 UTF-16 units of at most three bytes each.
inline constexpr std::size_t ModulePathCapacity = 3 * 32767 + 1;

// Full path of the module's own file as UTF-8 text, in storage of the platform's that the
// next call reuses (never the caller's stack). Empty when the system gives no path, or one
// that it cut or that no UTF-8 text can spell (a name holding half of a UTF-16 pair): such a
// path names no file.
std::string_view ModuleFileName(void* module);

enum class FileAccess {
    Read,  // an existing file, from its start
    Write, // created, or emptied when it exists
};
// Opens a file by its UTF-8 path, in binary mode, shared so that other programs may read and
// write it meanwhile; the caller closes it with std::fclose. Any path the system allows works,
// 260 characters and longer included. Null when the file cannot be opened, and for a path
// that is not UTF-8 text.
std::FILE* OpenFile(const char* path, FileAccess access);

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

// Whether the page holding the address is committed, not a guard page, and may be executed:
// the host routine at that address can be called without a fault. False when nothing is known
// about the address.
bool IsExecutable(const void* address);

// Memory for the plugin's own storage, from the C runtime's heap: null when the system gives
// none. Nothing is thrown and nothing else is asked for on the way (the C++ allocation
// functions throw, and under mingw even their non-throwing forms throw inside, which needs
// memory of its own). Release takes what Allocate gave, or null.
void* Allocate(std::size_t size);
void Release(void* memory);

// Milliseconds since the system started, as GetTickCount64 counts them.
std::uint64_t TickCount();

// Calls the host routine that turns a script handle into the address of the entity's object.
// The routine follows the Windows x64 calling convention, here and in native tests alike.
// Called only through ResolveEntityAddress (probes), which first makes sure it can run.
inline void* CallEntityAddressResolver(const void* routine, std::int32_t handle) {
    using Resolver = void*(__attribute__((ms_abi))*)(std::int32_t);
    Resolver resolve;
    std::memcpy(&resolve, &routine, sizeof resolve);
    return resolve(handle);
}

} // namespace Platform
