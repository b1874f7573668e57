#include "plugin_heap.h"

#include <cstdlib>
#include <cstring>

#include "plugin_imports.h"

AllocationLedger PluginHeap;

namespace {

void* WatchedMalloc(std::size_t size) {
    return NoteAllocation(PluginHeap) ? std::malloc(size) : nullptr;
}
void* WatchedCalloc(std::size_t count, std::size_t size) {
    return NoteAllocation(PluginHeap) ? std::calloc(count, size) : nullptr;
}
// A refused realloc leaves the block as it was, as a failing one does.
void* WatchedRealloc(void* block, std::size_t size) {
    return NoteAllocation(PluginHeap) ? std::realloc(block, size) : nullptr;
}
// The ledger is asked before the text is touched. The copy comes straight from std::malloc, not
// WatchedMalloc, so one duplication is noted once.
char* WatchedStrdup(const char* text) {
    if (!NoteAllocation(PluginHeap)) {
        return nullptr;
    }
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr) {
        std::memcpy(copy, text, size);
    }
    return copy;
}
// Leaves the ledger alone: releases are not counted, and they still go through while allocations
// are refused.
void WatchedFree(void* block) {
    std::free(block);
}

ImportRedirect HeapRedirects[] = {
    {"malloc", reinterpret_cast<ImportedRoutine>(&WatchedMalloc), false},
    {"calloc", reinterpret_cast<ImportedRoutine>(&WatchedCalloc), false},
    {"realloc", reinterpret_cast<ImportedRoutine>(&WatchedRealloc), false},
    {"_strdup", reinterpret_cast<ImportedRoutine>(&WatchedStrdup), false},
    {"free", reinterpret_cast<ImportedRoutine>(&WatchedFree), false},
};

} // namespace

std::size_t RedirectPluginHeapCalls(void* plugin) {
    return RedirectPluginImports(plugin, "msvcrt.dll", HeapRedirects);
}

bool PluginHeapCallRedirected(const char* name) {
    for (const ImportRedirect& redirect : HeapRedirects) {
        if (std::strcmp(redirect.name, name) == 0) {
            return redirect.redirected;
        }
    }
    return false;
}

void StartCountingPluginAllocations() {
    StartCountingAllocations(PluginHeap);
}

std::size_t StopCountingPluginAllocations() {
    return StopCountingAllocations(PluginHeap);
}
