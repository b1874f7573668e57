// The Windows functions, structures and constants that the plugin's side of the platform seam
// uses, declared by hand after their documented x64 signatures and layouts: no system header is
// included anywhere. Every plugin file that calls Windows takes them from here. The tests declare
// what they call themselves (tests/windows/windows_api.h), so that a wrong layout or signature
// here makes a test fail instead of being shared by it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Windows {

struct ModuleInformation { // MODULEINFO
    void* baseOfDll;
    std::uint32_t sizeOfImage;
    void* entryPoint;
};
static_assert(sizeof(ModuleInformation) == 24);

struct MemoryBasicInformation { // MEMORY_BASIC_INFORMATION, 64-bit layout
    void* baseAddress;
    void* allocationBase;
    std::uint32_t allocationProtect;
    std::uint16_t partitionId;
    std::size_t regionSize;
    std::uint32_t state;
    std::uint32_t protect;
    std::uint32_t type;
};
static_assert(sizeof(MemoryBasicInformation) == 48);

struct FileTime { // FILETIME
    std::uint32_t low;
    std::uint32_t high;
};

struct FileAttributeData { // WIN32_FILE_ATTRIBUTE_DATA
    std::uint32_t attributes;
    FileTime creationTime;
    FileTime lastAccessTime;
    FileTime lastWriteTime;
    std::uint32_t sizeHigh;
    std::uint32_t sizeLow;
};
static_assert(sizeof(FileAttributeData) == 36);

inline constexpr int FileInfoStandard = 0;            // GetFileExInfoStandard
inline constexpr std::uint32_t ErrorFileNotFound = 2; // ERROR_FILE_NOT_FOUND
inline constexpr std::uint32_t ErrorPathNotFound = 3; // ERROR_PATH_NOT_FOUND

struct ExceptionRecord { // EXCEPTION_RECORD
    std::uint32_t code;
    std::uint32_t flags;
    ExceptionRecord* next;
    void* address;
    std::uint32_t parameterCount;
    std::uintptr_t information[15];
};
static_assert(sizeof(ExceptionRecord) == 152);

struct ExceptionPointers { // EXCEPTION_POINTERS
    ExceptionRecord* record;
    void* context; // CONTEXT, of which only Rsp and Rip are written
};

// ExceptionRecord.flags (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND | EXCEPTION_TARGET_UNWIND |
// EXCEPTION_COLLIDED_UNWIND): the record passes through a frame handler because of an unwind.
inline constexpr std::uint32_t ExceptionUnwind = 0x66;

// Offsets of Rsp and Rip in the x64 CONTEXT record.
inline constexpr std::size_t ContextRsp = 0x98;
inline constexpr std::size_t ContextRip = 0xF8;

using VectoredHandler = long(__stdcall*)(ExceptionPointers* pointers);
inline constexpr long ContinueExecution = -1; // EXCEPTION_CONTINUE_EXECUTION
inline constexpr long ContinueSearch = 0;     // EXCEPTION_CONTINUE_SEARCH

// What a frame handler (EXCEPTION_ROUTINE) answers: EXCEPTION_DISPOSITION.
inline constexpr int FrameContinueSearch = 1; // ExceptionContinueSearch

inline constexpr std::uint32_t AccessViolation = 0xC0000005;    // EXCEPTION_ACCESS_VIOLATION
inline constexpr std::uint32_t InPageError = 0xC0000006;        // STATUS_IN_PAGE_ERROR
inline constexpr std::uint32_t GuardPageViolation = 0x80000001; // STATUS_GUARD_PAGE_VIOLATION

inline constexpr std::uint32_t MemCommit = 0x1000; // MEM_COMMIT
// PAGE_*: one access protection, and the guard modifier.
inline constexpr std::uint32_t PageNoAccess = 0x01;
inline constexpr std::uint32_t PageReadOnly = 0x02;
inline constexpr std::uint32_t PageReadWrite = 0x04;
inline constexpr std::uint32_t PageWriteCopy = 0x08;
inline constexpr std::uint32_t PageExecute = 0x10;
inline constexpr std::uint32_t PageExecuteRead = 0x20;
inline constexpr std::uint32_t PageExecuteReadWrite = 0x40;
inline constexpr std::uint32_t PageExecuteWriteCopy = 0x80;
inline constexpr std::uint32_t PageGuard = 0x100;

inline constexpr std::uint32_t Utf8CodePage = 65001;           // CP_UTF8
inline constexpr std::uint32_t ErrorOnInvalidChars = 0x08;     // MB_ERR_INVALID_CHARS
inline constexpr std::uint32_t WideErrorOnInvalidChars = 0x80; // WC_ERR_INVALID_CHARS
inline constexpr std::uint32_t LongestPath = 32767;            // UTF-16 units, without the NUL
inline constexpr std::size_t ClassicPathLimit = 260;           // MAX_PATH, the NUL included

} // namespace Windows

extern "C" {
__declspec(dllimport) std::uint32_t
    __stdcall GetModuleFileNameW(void* module, wchar_t* fileName, std::uint32_t size);
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char* moduleName);
__declspec(dllimport) void* __stdcall GetCurrentProcess();
__declspec(dllimport) int __stdcall K32GetModuleInformation(void* process, void* module,
                                                            Windows::ModuleInformation* info,
                                                            std::uint32_t size);
__declspec(dllimport) std::size_t
    __stdcall VirtualQuery(const void* address, Windows::MemoryBasicInformation* info, std::size_t length);
__declspec(dllimport) int __stdcall VirtualProtect(void* address, std::size_t size, std::uint32_t protect,
                                                   std::uint32_t* oldProtect);
__declspec(dllimport) std::uint64_t __stdcall GetTickCount64();
__declspec(dllimport) int __stdcall GetFileAttributesExW(const wchar_t* fileName, int infoLevel,
                                                         Windows::FileAttributeData* info);
__declspec(dllimport) std::uint32_t __stdcall GetLastError();
__declspec(dllimport) std::uint32_t __stdcall GetCurrentThreadId();
__declspec(dllimport) int __stdcall MultiByteToWideChar(std::uint32_t codePage, std::uint32_t flags,
                                                        const char* text, int length, wchar_t* wide,
                                                        int wideLength);
__declspec(dllimport) int __stdcall WideCharToMultiByte(std::uint32_t codePage, std::uint32_t flags,
                                                        const wchar_t* wide, int wideLength, char* text,
                                                        int length, const char* defaultChar,
                                                        int* usedDefaultChar);
__declspec(dllimport) void* __stdcall AddVectoredExceptionHandler(std::uint32_t first,
                                                                  Windows::VectoredHandler handler);
__declspec(dllimport) std::uint32_t __stdcall RemoveVectoredExceptionHandler(void* handle);
// context: a CONTEXT record, which the unwind uses as its own; history: null.
__declspec(dllimport) void __stdcall RtlUnwindEx(void* targetFrame, const void* targetIp,
                                                 Windows::ExceptionRecord* record, void* returnValue,
                                                 void* context, void* history);
// The first byte of the image being linked: its DOS header, as the linker places it.
extern const std::uint8_t __ImageBase[];
}
