// The Windows side of the platform seam, for HeliCrew.asi.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/platform.h"
#include "platform/windows_system.h"

namespace {

constexpr std::uint32_t ReadableProtections = Windows::PageReadOnly | Windows::PageReadWrite |
                                              Windows::PageWriteCopy | Windows::PageExecuteRead |
                                              Windows::PageExecuteReadWrite | Windows::PageExecuteWriteCopy;
constexpr std::uint32_t WritableProtections = Windows::PageReadWrite | Windows::PageWriteCopy |
                                              Windows::PageExecuteReadWrite | Windows::PageExecuteWriteCopy;
constexpr std::uint32_t ExecutableProtections = Windows::PageExecute | Windows::PageExecuteRead |
                                                Windows::PageExecuteReadWrite | Windows::PageExecuteWriteCopy;

constexpr std::size_t ExtendedPrefixRoom = 8; // for "\\?\UNC\"

// Static, not on the script's stack: a path the system allows fills 64 KiB as UTF-16.
wchar_t WideModulePath[Windows::LongestPath + 1];
char Utf8ModulePath[Platform::ModulePathCapacity];
wchar_t WideFilePath[ExtendedPrefixRoom + Windows::LongestPath + 1];

bool IsSlash(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool IsDrivePath(const wchar_t* path) {
    const wchar_t letter = static_cast<wchar_t>(path[0] | 0x20);
    return letter >= L'a' && letter <= L'z' && path[1] == L':' && IsSlash(path[2]);
}

// "\\server\share\...", but not a path that already names a device or an extended path.
bool IsUncPath(const wchar_t* path) {
    return IsSlash(path[0]) && IsSlash(path[1]) && path[2] != L'?' && path[2] != L'.' && path[2] != 0;
}

// Gives a full path of 260 characters or more the extended-length prefix, with which the
// file functions take any length the system allows: "C:\dir" becomes "\\?\C:\dir", and
// "\\server\share" becomes "\\?\UNC\server\share". The system does not normalise
// such a path, so its separators are made backslashes. `path` lies ExtendedPrefixRoom units
// into WideFilePath; the answer is where the text to open begins.
const wchar_t* WithLongPathPrefix(wchar_t* path, std::size_t length) {
    const bool drive = IsDrivePath(path);
    if (length < Windows::ClassicPathLimit || !(drive || IsUncPath(path))) {
        return path;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (path[i] == L'/') {
            path[i] = L'\\';
        }
    }
    const std::wstring_view prefix = drive ? L"\\\\?\\" : L"\\\\?\\UNC";
    wchar_t* const start = (drive ? path : path + 1) - prefix.size();
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        start[i] = prefix[i];
    }
    return start;
}

// The UTF-8 path as the wide file functions take it, in WideFilePath; null for a path that is
// not UTF-8 text or is longer than any the system allows.
const wchar_t* SystemPath(const char* path) {
    wchar_t* const wide = WideFilePath + ExtendedPrefixRoom;
    const int units = MultiByteToWideChar(Windows::Utf8CodePage, Windows::ErrorOnInvalidChars, path, -1, wide,
                                          static_cast<int>(Windows::LongestPath + 1));
    if (units <= 0) {
        return nullptr;
    }
    return WithLongPathPrefix(wide, static_cast<std::size_t>(units - 1));
}

std::uint64_t Joined(std::uint32_t high, std::uint32_t low) {
    return std::uint64_t{high} << 32 | low;
}

} // namespace

namespace Platform {

std::string_view ModuleFileName(void* module) {
    const std::uint32_t length = GetModuleFileNameW(module, WideModulePath, Windows::LongestPath + 1);
    // A path that filled the whole buffer was cut (older systems leave it without its NUL).
    if (length == 0 || length > Windows::LongestPath) {
        return {};
    }
    const int bytes = WideCharToMultiByte(Windows::Utf8CodePage, Windows::WideErrorOnInvalidChars,
                                          WideModulePath, static_cast<int>(length), Utf8ModulePath,
                                          static_cast<int>(sizeof Utf8ModulePath - 1), nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    Utf8ModulePath[bytes] = '\0';
    return std::string_view(Utf8ModulePath, static_cast<std::size_t>(bytes));
}

std::FILE* OpenFile(const char* path, FileAccess access) {
    const wchar_t* widePath = SystemPath(path);
    if (widePath == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    // msvcrt opens without denying other programs reading or writing.
    return _wfopen(widePath, access == FileAccess::Read ? L"rb" : L"wb");
}

FileStamp LookAtFile(const char* path) {
    const wchar_t* widePath = SystemPath(path);
    if (widePath == nullptr) {
        return FileStamp{};
    }
    Windows::FileAttributeData data{};
    if (GetFileAttributesExW(widePath, Windows::FileInfoStandard, &data) == 0) {
        const std::uint32_t error = GetLastError();
        const bool nothingThere = error == Windows::ErrorFileNotFound || error == Windows::ErrorPathNotFound;
        return FileStamp{!nothingThere, 0, 0};
    }
    return FileStamp{true, Joined(data.lastWriteTime.high, data.lastWriteTime.low),
                     Joined(data.sizeHigh, data.sizeLow)};
}

ModuleRange HostModuleRange() {
    Windows::ModuleInformation info{};
    // Not tested: on failure the record stays zero and the range is empty.
    K32GetModuleInformation(GetCurrentProcess(), GetModuleHandleA(nullptr), &info, sizeof info);
    return ModuleRange{static_cast<const std::uint8_t*>(info.baseOfDll), info.sizeOfImage};
}

bool QueryMemory(const void* address, MemoryRegion& region) {
    Windows::MemoryBasicInformation info{};
    if (VirtualQuery(address, &info, sizeof info) == 0) {
        return false;
    }
    const bool committed = info.state == Windows::MemCommit;
    const bool readable = committed && (info.protect & (Windows::PageNoAccess | Windows::PageGuard)) == 0 &&
                          (info.protect & ReadableProtections) != 0;
    region.base = reinterpret_cast<std::uintptr_t>(info.baseAddress);
    region.size = info.regionSize;
    region.readable = readable;
    region.writable = readable && (info.protect & WritableProtections) != 0;
    return true;
}

bool IsExecutable(const void* address) {
    Windows::MemoryBasicInformation info{};
    if (VirtualQuery(address, &info, sizeof info) == 0) {
        return false;
    }
    return info.state == Windows::MemCommit &&
           (info.protect & (Windows::PageNoAccess | Windows::PageGuard)) == 0 &&
           (info.protect & ExecutableProtections) != 0;
}

void* Allocate(std::size_t size) {
    return std::malloc(size);
}

void Release(void* memory) {
    std::free(memory);
}

std::uint64_t TickCount() {
    return GetTickCount64();
}

} // namespace Platform
