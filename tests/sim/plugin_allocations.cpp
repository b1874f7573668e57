#include "plugin_allocations.h"

#include <cstdlib>
#include <new>

#include "sim_host.h"

namespace {

struct AllocationState {
    bool counting = false;
    bool refusing = false;
    std::size_t counted = 0;
    std::size_t refused = 0;
};

AllocationState State;

// Whether this allocation is the plugin's and is to fail.
bool RefuseThisOne() {
    if (SimHostCallDepth > 0) {
        return false;
    }
    if (State.counting) {
        ++State.counted;
    }
    if (State.refusing) {
        ++State.refused;
    }
    return State.refusing;
}

void* Allocate(std::size_t size) {
    return RefuseThisOne() ? nullptr : std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
    void* memory = Allocate(size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

} // namespace

namespace PluginAllocations {

void Reset() {
    State = AllocationState{};
}

void StartCounting() {
    State.counted = 0;
    State.counting = true;
}

std::size_t StopCounting() {
    State.counting = false;
    return State.counted;
}

void SetRefusing(bool refusing) {
    State.refusing = refusing;
}

std::size_t RefusedCount() {
    return State.refused;
}

} // namespace PluginAllocations

void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
