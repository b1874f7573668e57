/*
 * Replaces the global operator new and delete of the whole program with malloc and free, so that
 * allocations pass through one ledger. Those made while SimHostCallDepth is nonzero are served but
 * left out of the account. Counting and refusing are switched separately and may overlap.
 */
#include "plugin_allocations.h"

#include <cstdlib>
#include <new>

#include "allocation_ledger.h"
#include "sim_host.h"

namespace {

AllocationLedger Ledger;

// Whether this allocation is the plugin's and is to fail.
bool RefuseThisOne() {
    // The depth is tested first because NoteAllocation changes the counts.
    return SimHostCallDepth == 0 && !NoteAllocation(Ledger);
}

void* Allocate(std::size_t size) {
    // malloc(0) may answer null, which would look like a refusal, so an empty request takes one
    // byte.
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
    // Also ends any counting or refusing still switched on.
    Ledger = AllocationLedger{};
}

void StartCounting() {
    StartCountingAllocations(Ledger);
}

std::size_t StopCounting() {
    return StopCountingAllocations(Ledger);
}

void SetRefusing(bool refusing) {
    Ledger.refusing = refusing;
}

std::size_t RefusedCount() {
    return Ledger.refused;
}

} // namespace PluginAllocations

void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
// The nothrow forms report a refusal as null instead of throwing.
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
