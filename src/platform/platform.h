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
// that is not UTF-8 text; errno then says why, ENOENT when there is no such file (a folder is
// refused, as Windows refuses to open one as a file).
std::FILE* OpenFile(const char* path, FileAccess access);

// What the file system tells of a file without opening it: enough to see that it changed.
struct FileStamp {
    bool found;                  // a file (or a folder) is there
    std::uint64_t lastWriteTime; // in the system's own units: 100 ns on Windows
    std::uint64_t size;          // in bytes
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// Looks at a file by its UTF-8 path, as OpenFile takes it (any script, any length), reading
// none of its bytes and asking the plugin's heap for nothing. Not found when nothing is there,
// or for a path that is not UTF-8 text; found with time and size 0 when the system knows there
// is something but tells nothing more (access denied).
FileStamp LookAtFile(const char* path);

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

// Fault-proof access to host memory. The memory map can change between asking it and reading:
// another host thread may make a page unreadable, or free it, at any moment. The fault guard
// turns a memory fault (an access violation, a guard-page hit, a page that cannot be read in)
// inside a guarded routine, on the thread that runs it, into a failed routine. A fault of the
// plugin's own code is the plugin's alone; a fault of host code that a guarded routine calls
// goes to the host's handlers first, and fails the routine only when none of them handles it.
// Every other fault and exception goes on to the host's own handlers untouched.
//
// Installs the guard for the process (once; a second call changes nothing). The script installs
// it when it starts.
void InstallFaultGuard();
// Removes it (nothing when none is installed). The plugin removes it when it is unloaded, before
// its code goes away.
void RemoveFaultGuard();

// Runs routine(context) under the guard. True when the routine returned. False when an access
// to memory faulted inside it, on this thread: the routine ends at the fault, nothing of the
// plugin's code in it is unwound (it must hold nothing that needs releasing; the host code it
// called is unwound as the host's own exceptions unwind it), and faultAddress holds the address
// that could not be accessed (0 when the platform did not say). The caller's registers, its
// floating-point control settings and a clear direction flag come back as on a return. Whatever
// leaves the routine, an exception caught above the call included, takes the guard's record of
// it along: no later fault is taken for one inside it. Guarded routines may nest; one thread at
// a time runs them (the script's). Without an installed guard the routine runs unguarded.
bool RunGuarded(void (*routine)(void*), void* context, std::uintptr_t& faultAddress);

// Copies size bytes under the guard. False when a byte could not be read or written; the bytes
// before it may then have been copied.
bool GuardedCopy(void* destination, const void* source, std::size_t size);

// ORs bits into the 32-bit word at address with one locked instruction, under the guard: a bit
// that another thread changes in the same word meanwhile keeps its change. False when the word
// could not be written; it is then unchanged, even when it straddles two pages of which only
// the second faults. The address need not be aligned.
inline bool GuardedOr(void* address, std::uint32_t bits) {
    struct Or {
        void* address;
        std::uint32_t bits;
    } change{address, bits};
    std::uintptr_t faultAddress = 0;
    return RunGuarded(
        [](void* context) {
            const Or& c = *static_cast<const Or*>(context);
            asm volatile("lock orl %1, (%0)" : : "r"(c.address), "r"(c.bits) : "memory");
        },
        &change, faultAddress);
}

// Calls the host routine that turns a script handle into the address of the entity's object.
// The routine follows the Windows x64 calling convention, here and in native tests alike.
// Called only through ResolveEntityAddress (probes), which first makes sure it can run. The
// call is guarded: a routine whose page another thread made unreadable since, or that reads
// memory that faults without handling the fault itself, resolves to null (no object) instead of
// ending the game.
inline void* CallEntityAddressResolver(const void* routine, std::int32_t handle) {
    using Resolver = void*(__attribute__((ms_abi))*)(std::int32_t);
    struct Call {
        Resolver resolve;
        std::int32_t handle;
        void* result;
    } call{nullptr, handle, nullptr};
    std::memcpy(&call.resolve, &routine, sizeof call.resolve);
    std::uintptr_t faultAddress = 0;
    const bool returned = RunGuarded(
        [](void* context) {
            Call& c = *static_cast<Call*>(context);
            c.result = c.resolve(c.handle);
        },
        &call, faultAddress);
    return returned ? call.result : nullptr;
}

} // namespace Platform
