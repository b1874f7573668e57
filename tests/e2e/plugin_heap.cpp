/*
 * Patches the import address table of a mapped 64-bit PE image so that its C-runtime heap calls
 * land in the wrappers here. RedirectPluginHeapCalls walks the headers to the import directory,
 * RedirectEntriesOf goes through one DLL's names beside its address slots, and Redirect overwrites
 * each slot whose name has a wrapper. From then on a patched allocation call first asks
 * NoteAllocation, on the shared PluginHeap ledger, whether it may go ahead. The flags in the
 * Wrappers table keep the outcome of the latest walk for PluginHeapCallRedirected.
 */
#include "plugin_heap.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "windows_api.h"

AllocationLedger PluginHeap;

namespace {

// The parts of a PE32+ image this walk reads.
constexpr std::size_t DosNewHeaderOffset = 0x3C;       // e_lfanew
constexpr std::size_t OptionalHeaderOffset = 4 + 20;   // after the signature and the file header
constexpr std::size_t ImportDirectoryOffset = 112 + 8; // data directory 1 of the 64-bit optional header
constexpr std::uint16_t OptionalHeaderMagic64 = 0x20B;
constexpr std::uint64_t ImportByOrdinal = 1ull << 63;

struct ImportDescriptor {    // IMAGE_IMPORT_DESCRIPTOR
    std::uint32_t nameTable; // OriginalFirstThunk
    std::uint32_t timeDateStamp;
    std::uint32_t forwarderChain;
    std::uint32_t dllName;
    std::uint32_t addressTable; // FirstThunk
};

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

// An import-table entry holds a routine's address whatever its type.
using Routine = void (*)();

struct Wrapper {
    const char* name;
    Routine routine;
    bool redirected;
};

Wrapper Wrappers[] = {
    {"malloc", reinterpret_cast<Routine>(&WatchedMalloc), false},
    {"calloc", reinterpret_cast<Routine>(&WatchedCalloc), false},
    {"realloc", reinterpret_cast<Routine>(&WatchedRealloc), false},
    {"_strdup", reinterpret_cast<Routine>(&WatchedStrdup), false},
    {"free", reinterpret_cast<Routine>(&WatchedFree), false},
};

// Copies the bytes out because an image offset need not be aligned for T. The offset is not
// checked against the image size.
template <typename T>
T At(const std::uint8_t* image, std::size_t offset) {
    T value;
    std::memcpy(&value, image + offset, sizeof value);
    return value;
}

// The loop stops at the first terminator, so the final comparison holds only if both names end
// together: "MSVCRT.dll" matches "msvcrt.dll", but "msvcrt" does not. The casts matter because
// tolower is undefined for negative char values.
bool SameNameIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    return *a == *b;
}

Wrapper* WrapperFor(const char* importName) {
    for (Wrapper& wrapper : Wrappers) {
        if (std::strcmp(wrapper.name, importName) == 0) {
            return &wrapper;
        }
    }
    return nullptr;
}

// The loader may have left the import table read-only, so the slot is made writable for the copy
// and then given its earlier protection again. The second call also needs somewhere to store the
// protection it replaces, hence `old` twice.
void Redirect(std::uint8_t* entry, Routine routine) {
    std::uint32_t old = 0;
    VirtualProtect(entry, sizeof(void*), WinPageReadWrite, &old);
    std::memcpy(entry, &routine, sizeof routine);
    VirtualProtect(entry, sizeof(void*), old, &old);
}

// The names of one DLL's imports, walked beside its address table.
std::size_t RedirectEntriesOf(std::uint8_t* image, const ImportDescriptor& dll) {
    std::size_t redirected = 0;
    const std::uint32_t names = dll.nameTable != 0 ? dll.nameTable : dll.addressTable;
    for (std::size_t i = 0;; ++i) {
        // Name and address tables run in parallel with 8-byte entries: the name at index 3 and its
        // slot both lie 24 bytes into their tables.
        const auto thunk = At<std::uint64_t>(image, names + 8 * i);
        if (thunk == 0) {
            return redirected;
        }
        // An ordinal import has no name to compare. Skipping it still advances i, which keeps the
        // two tables in step.
        if ((thunk & ImportByOrdinal) != 0) {
            continue;
        }
        // IMAGE_IMPORT_BY_NAME: a 16-bit hint, then the name.
        const char* name = reinterpret_cast<const char*>(image + static_cast<std::uint32_t>(thunk) + 2);
        if (Wrapper* wrapper = WrapperFor(name)) {
            Redirect(image + dll.addressTable + 8 * i, wrapper->routine);
            wrapper->redirected = true;
            ++redirected;
        }
    }
}

} // namespace

// Expects the base of a loaded image, since offsets from the headers are added to it as they
// stand. The flags are cleared before the early returns, so after a null or non-64-bit image no
// name counts as redirected.
std::size_t RedirectPluginHeapCalls(void* plugin) {
    for (Wrapper& wrapper : Wrappers) {
        wrapper.redirected = false;
    }
    auto* const image = static_cast<std::uint8_t*>(plugin);
    if (image == nullptr) {
        return 0;
    }
    const auto ntHeaders = At<std::uint32_t>(image, DosNewHeaderOffset);
    if (At<std::uint16_t>(image, ntHeaders + OptionalHeaderOffset) != OptionalHeaderMagic64) {
        return 0;
    }
    // With ntHeaders at 0x80, the directory's address is read at 128 + 24 + 120 = 272, or 0x110.
    const auto imports = At<std::uint32_t>(image, ntHeaders + OptionalHeaderOffset + ImportDirectoryOffset);
    std::size_t redirected = 0;
    // A zero directory address means the image imports nothing, and the loop never starts.
    // Otherwise it ends at the descriptor without an address table.
    for (std::size_t i = 0; imports != 0; ++i) {
        const auto dll = At<ImportDescriptor>(image, imports + sizeof(ImportDescriptor) * i);
        if (dll.addressTable == 0) {
            break;
        }
        if (SameNameIgnoringCase(reinterpret_cast<const char*>(image + dll.dllName), "msvcrt.dll")) {
            redirected += RedirectEntriesOf(image, dll);
        }
    }
    return redirected;
}

bool PluginHeapCallRedirected(const char* name) {
    const Wrapper* wrapper = WrapperFor(name);
    return wrapper != nullptr && wrapper->redirected;
}

void StartCountingPluginAllocations() {
    StartCountingAllocations(PluginHeap);
}

std::size_t StopCountingPluginAllocations() {
    return StopCountingAllocations(PluginHeap);
}
