#include "probes/host_memory.h"

namespace {

// The region holding `address`, from the reader's last answer when it holds it, otherwise
// asked of the platform and kept. False when the platform knows nothing of the address or
// answers with a region that does not hold it.
bool RegionHolding(HostMemoryReader& reader, std::uintptr_t address, Platform::MemoryRegion& region) {
    const auto holds = [address](const Platform::MemoryRegion& candidate) {
        return address >= candidate.base && address - candidate.base < candidate.size;
    };
    if (reader.haveRegion && holds(reader.lastRegion)) {
        region = reader.lastRegion;
        return true;
    }
    Platform::MemoryRegion answer{};
    if (!Platform::QueryMemory(reinterpret_cast<const void*>(address), answer) || !holds(answer)) {
        return false;
    }
    reader.lastRegion = answer;
    reader.haveRegion = true;
    region = answer;
    return true;
}

// Whether every byte of [address, address + size) lies in regions that are readable, and also
// writable when `forWrite` is set. A range that wraps around the address space is not.
bool IsHostAccessible(HostMemoryReader& reader, const void* address, std::size_t size, bool forWrite) {
    std::uintptr_t cursor = reinterpret_cast<std::uintptr_t>(address);
    if (size > UINTPTR_MAX - cursor) {
        return false;
    }
    const std::uintptr_t end = cursor + size;
    while (cursor < end) {
        Platform::MemoryRegion region{};
        if (!RegionHolding(reader, cursor, region) || !region.readable || (forWrite && !region.writable)) {
            return false;
        }
        const std::uintptr_t left = region.size - (cursor - region.base);
        cursor = left >= end - cursor ? end : cursor + left;
    }
    return true;
}

} // namespace

bool IsHostReadable(HostMemoryReader& reader, const void* address, std::size_t size) {
    return IsHostAccessible(reader, address, size, false);
}

bool IsHostWritable(HostMemoryReader& reader, const void* address, std::size_t size) {
    return IsHostAccessible(reader, address, size, true);
}
