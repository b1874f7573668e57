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

// Copies a value into host memory; false (and nothing written) when it cannot be written. The
// write is guarded like a read; only a value that straddles two pages, of which the second
// stopped being writable between the check and the write, can be written in part.
template <typename T>
bool WriteHost(HostMemoryReader& reader, const void* address, const T& value) {
    if (address == nullptr || !IsHostWritable(reader, address, sizeof(T))) {
        return false;
    }
    if (!Platform::GuardedCopy(const_cast<void*>(address), &value, sizeof(T))) {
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
