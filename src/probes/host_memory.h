// Reads and writes through host pointers, each checked first against the platform's memory
// map: a pointer into memory that is not committed and readable (or writable) fails like a
// null pointer, instead of faulting inside the host process.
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

// Copies a value out of host memory; false (and value untouched) when it cannot be read.
template <typename T>
bool ReadHost(HostMemoryReader& reader, const void* address, T& value) {
    if (address == nullptr || !IsHostReadable(reader, address, sizeof(T))) {
        return false;
    }
    std::memcpy(&value, address, sizeof(T));
    return true;
}

// Copies a value into host memory; false (and nothing written) when it cannot be written.
template <typename T>
bool WriteHost(HostMemoryReader& reader, const void* address, const T& value) {
    if (address == nullptr || !IsHostWritable(reader, address, sizeof(T))) {
        return false;
    }
    std::memcpy(const_cast<void*>(address), &value, sizeof(T));
    return true;
}

// Adds a byte offset to a host address without assuming it points into any object of ours.
inline const void* HostOffset(const void* address, std::int64_t offset) {
    return reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(address) +
                                         static_cast<std::uintptr_t>(offset));
}
