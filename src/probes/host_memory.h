// Reads and writes through host pointers, each checked first against the platform's memory
// map and then made under the platform's fault guard: a pointer into memory that is not
// committed and readable (or writable), or that stops being so before the access, fails like
// a null pointer, instead of faulting inside the host process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

// A checker for one operation: it keeps the last region the platform reported, so that many
// reads close together cost one query. Make a fresh one per operation, because the host may
// change its memory map between frames.
struct HostMemoryReader {
    Platform::MemoryRegion lastRegion{};
    bool haveRegion = false;
};

// Whether [address, address + size) lies in committed memory that is readable (writable); the
// range may run over several regions. A range that wraps past the top of the address space
// never is; an empty one always is. Asks the platform only for regions the reader does not
// already hold.
bool IsHostReadable(HostMemoryReader& reader, const void* address, std::size_t size);
bool IsHostWritable(HostMemoryReader& reader, const void* address, std::size_t size);

// Copies a value out of host memory; false (and value untouched) when it cannot be read. The
// copy itself is guarded: a page made unreadable between the check and the read fails the read
// instead of faulting, and the reader forgets the region it held.
template <typename T>
bool ReadHost(HostMemoryReader& reader, const void* address, T& value) {
    if (address == nullptr || !IsHostReadable(reader, address, sizeof(T))) {
        return false;
    }
    T copy;
    if (!Platform::GuardedCopy(&copy, address, sizeof(T))) {
        reader.haveRegion = false;
        return false;
    }
    value = copy;
    return true;
}

// ORs bits into the 32-bit word at address, with one atomic change of the word: a host thread
// that changes another bit of it at the same moment keeps its change. False (and the word
// unchanged) when it cannot be written. The change is guarded like a read.
inline bool SetHostBits(HostMemoryReader& reader, const void* address, std::uint32_t bits) {
    if (address == nullptr || !IsHostWritable(reader, address, sizeof bits)) {
        return false;
    }
    if (!Platform::GuardedOr(const_cast<void*>(address), bits)) {
        reader.haveRegion = false;
        return false;
    }
    return true;
}

// Adds a byte offset to a host address without assuming it points into any object of ours.
inline const void* HostOffset(const void* address, std::int64_t offset) {
    return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(address) +
                                         static_cast<std::uintptr_t>(offset));
}
