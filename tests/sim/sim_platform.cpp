#include "sim_platform.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace {

struct DeclaredRegion {
    std::uintptr_t base;
    std::uintptr_t size;
    bool readable;
    bool writable;
    bool executable;
};

struct SimPlatformState {
    std::string modulePath;
    void* lastModuleAsked = nullptr;
    const void* imageBase = nullptr;
    std::uint32_t imageSize = 0;
    std::vector<DeclaredRegion> regions;
    std::size_t queryCount = 0;
    std::size_t moduleRangeCount = 0;
    std::uint64_t tickCount = 0;
    std::size_t readOpenCount = 0;
    std::size_t fileLookCount = 0;
};

SimPlatformState& State() {
    static SimPlatformState state;
    return state;
}

} // namespace

namespace SimPlatform {

void Reset() {
    State() = SimPlatformState{};
}
void SetModulePath(const std::string& path) {
    State().modulePath = path;
}
void* LastModuleAsked() {
    return State().lastModuleAsked;
}

void SetHostImage(const void* base, std::uint32_t size) {
    State().imageBase = base;
    State().imageSize = size;
}

void AddRegion(const void* base, std::size_t size, bool readable, bool writable) {
    State().regions.push_back({reinterpret_cast<std::uintptr_t>(base), size, readable, writable, false});
}

void AddCodeRegion(const void* base, std::size_t size) {
    State().regions.push_back({reinterpret_cast<std::uintptr_t>(base), size, true, false, true});
}

void ClearRegions() {
    State().regions.clear();
}
std::size_t QueryCount() {
    return State().queryCount;
}
std::size_t ModuleRangeCount() {
    return State().moduleRangeCount;
}
void SetTickCount(std::uint64_t milliseconds) {
    State().tickCount = milliseconds;
}
void AdvanceTickCount(std::uint64_t milliseconds) {
    State().tickCount += milliseconds;
}
std::size_t ReadOpenCount() {
    return State().readOpenCount;
}
std::size_t FileLookCount() {
    return State().fileLookCount;
}

} // namespace SimPlatform

namespace Platform {

std::string_view ModuleFileName(void* module) {
    State().lastModuleAsked = module;
    return State().modulePath;
}

// By the UTF-8 path, as the plugin's own platform opens it: on Windows through the wide file
// functions, which take any name, elsewhere as the bytes the file system stores. A folder is
// refused everywhere, as Windows refuses it, although a POSIX system opens one for reading.
std::FILE* OpenFile(const char* path, FileAccess access) {
    if (access == FileAccess::Read) {
        ++State().readOpenCount;
    }
#ifdef _WIN32
    const std::filesystem::path name(std::u8string_view(reinterpret_cast<const char8_t*>(path)));
    return _wfopen(name.c_str(), access == FileAccess::Read ? L"rb" : L"wb");
#else
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        errno = EACCES;
        return nullptr;
    }
    return std::fopen(path, access == FileAccess::Read ? "rb" : "wb");
#endif
}

// As the system answers it, through the library. Unlike the system's own call, the library asks
// for memory on the way (a path object), so a count of the plugin's allocations is to leave the
// look out; the real look's allocations are counted under Wine, through the plugin's heap imports.
FileStamp LookAtFile(const char* path) {
    ++State().fileLookCount;
    const std::filesystem::path name(std::u8string_view(reinterpret_cast<const char8_t*>(path)));
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(name, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return FileStamp{};
    }
    const auto written = std::filesystem::last_write_time(name, error);
    const std::uint64_t size =
        std::filesystem::is_regular_file(status) ? std::filesystem::file_size(name, error) : 0;
    if (error) {
        return FileStamp{true, 0, 0};
    }
    return FileStamp{true, static_cast<std::uint64_t>(written.time_since_epoch().count()), size};
}

ModuleRange HostModuleRange() {
    SimPlatformState& state = State();
    ++state.moduleRangeCount;
    return ModuleRange{static_cast<const std::uint8_t*>(state.imageBase), state.imageSize};
}

// Answers like VirtualQuery: the declared region holding the address (the latest declaration
// wins), cut where a later declaration begins inside it; or, between declarations, an
// unreadable gap that reaches to the next declared region.
bool QueryMemory(const void* address, MemoryRegion& region) {
    SimPlatformState& state = State();
    ++state.queryCount;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(address);
    const DeclaredRegion* holder = nullptr;
    for (auto it = state.regions.rbegin(); it != state.regions.rend(); ++it) {
        if (at >= it->base && at - it->base < it->size) {
            holder = &*it;
            break;
        }
    }
    std::uintptr_t begin = holder ? holder->base : 0;
    std::uintptr_t end = holder ? holder->base + holder->size : std::numeric_limits<std::uintptr_t>::max();
    for (const DeclaredRegion& other : state.regions) {
        if (&other == holder) {
            continue;
        }
        const std::uintptr_t otherEnd = other.base + other.size;
        const bool laterThanHolder = holder == nullptr || &other > holder;
        if (laterThanHolder) {
            // A later declaration overrides: cut our region where it starts or ends.
            if (other.base > at && other.base < end) {
                end = other.base;
            }
            if (otherEnd <= at && otherEnd > begin) {
                begin = otherEnd;
            }
        }
    }
    region.base = begin;
    region.size = end - begin;
    region.readable = holder != nullptr && holder->readable;
    region.writable = holder != nullptr && holder->writable;
    return true;
}

// The latest declaration holding the address decides, as for QueryMemory.
bool IsExecutable(const void* address) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(address);
    const std::vector<DeclaredRegion>& regions = State().regions;
    for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
        if (at >= it->base && at - it->base < it->size) {
            return it->executable;
        }
    }
    return false;
}

// Through the C++ allocation functions, so that the test programs' replacement of them
// (plugin_allocations.h) counts and refuses these too.
void* Allocate(std::size_t size) {
    return ::operator new(size, std::nothrow);
}

void Release(void* memory) {
    ::operator delete(memory);
}

std::uint64_t TickCount() {
    return State().tickCount;
}

} // namespace Platform
