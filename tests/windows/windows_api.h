// The Windows functions, structures and constants that the test programs call, declared by the
// tests' own hand after the documented x64 signatures and layouts: no system header, and none of
// the plugin's declarations (src/platform/windows_system.h). Written apart from the plugin's on
// purpose: when the plugin gets a layout or a signature wrong, a test that reads the system
// through these sees the difference instead of sharing the mistake.
#pragma once

#include <cstddef>
#include <cstdint>

// Page protections (PAGE_*), allocation types and states (MEM_*).
inline constexpr std::uint32_t WinPageNoAccess = 0x01;
inline constexpr std::uint32_t WinPageReadOnly = 0x02;
inline constexpr std::uint32_t WinPageReadWrite = 0x04;
inline constexpr std::uint32_t WinPageExecute = 0x10;
inline constexpr std::uint32_t WinPageExecuteRead = 0x20;
inline constexpr std::uint32_t WinPageExecuteReadWrite = 0x40;
inline constexpr std::uint32_t WinPageGuard = 0x100;
inline constexpr std::uint32_t WinMemCommit = 0x1000;
inline constexpr std::uint32_t WinMemReserve = 0x2000;
inline constexpr std::uint32_t WinMemDecommit = 0x4000;
inline constexpr std::uint32_t WinMemRelease = 0x8000;

// Exception codes, and what an exception handler or filter answers.
inline constexpr std::uint32_t WinExceptionAccessViolation = 0xC0000005;
inline constexpr std::uint32_t WinExceptionInPageError = 0xC0000006;  // STATUS_IN_PAGE_ERROR
inline constexpr std::uint32_t WinStatusDeviceDataError = 0xC000009C; // why a page was not read in
inline constexpr std::uint32_t WinExceptionSingleStep = 0x80000004;   // a hardware breakpoint too
inline constexpr long WinExceptionExecuteHandler = 1;
inline constexpr long WinExceptionContinueSearch = 0;
inline constexpr long WinExceptionContinueExecution = -1;

// WIN32_FILE_ATTRIBUTE_DATA: dwFileAttributes at 0, then three FILETIMEs (two 32-bit halves,
// low first) for creation 4, last access 12, last write 20, then nFileSizeHigh 28 and
// nFileSizeLow 32; 36 bytes. GetFileExInfoStandard is 0.
struct WinFileAttributeData {
    std::uint32_t attributes;
    std::uint32_t times[6];
    std::uint32_t sizeHigh;
    std::uint32_t sizeLow;
};
static_assert(sizeof(WinFileAttributeData) == 36);
inline constexpr int WinFileInfoStandard = 0;

// EXCEPTION_RECORD: ExceptionCode at 0, ExceptionFlags 4, ExceptionRecord 8, ExceptionAddress 16,
// NumberParameters 24, ExceptionInformation (15 words) 32; 152 bytes.
struct WinExceptionRecord {
    std::uint32_t code;
    std::uint32_t flags;
    WinExceptionRecord* next;
    void* address;
    std::uint32_t parameterCount;
    std::uintptr_t information[15];
};
static_assert(offsetof(WinExceptionRecord, parameterCount) == 24 &&
              offsetof(WinExceptionRecord, information) == 32 && sizeof(WinExceptionRecord) == 152);

// CONTEXT, x64: where a handler finds and sets the faulting thread's Rsp and Rip.
inline constexpr std::size_t WinContextRsp = 0x98;
inline constexpr std::size_t WinContextRip = 0xF8;
// The rest of CONTEXT that sets a thread's hardware breakpoints: 1232 bytes aligned to 16,
// ContextFlags at 0x30 (CONTEXT_AMD64 | CONTEXT_DEBUG_REGISTERS: only Dr0 to Dr7 are set),
// Dr0 at 0x48, Dr6 (which breakpoint hit, bit i for Dr i) at 0x68, Dr7 (which are on, for
// what access and length) at 0x70.
inline constexpr std::size_t WinContextSize = 0x4D0;
inline constexpr std::size_t WinContextFlags = 0x30;
inline constexpr std::uint32_t WinContextDebugRegisters = 0x00100010;
inline constexpr std::size_t WinContextDr0 = 0x48;
inline constexpr std::size_t WinContextDr6 = 0x68;
inline constexpr std::size_t WinContextDr7 = 0x70;

// EXCEPTION_POINTERS: the record, and the CONTEXT of the faulting thread.
struct WinExceptionPointers {
    WinExceptionRecord* record;
    void* context;
};

// MEMORY_BASIC_INFORMATION, 64-bit: BaseAddress at 0, AllocationBase 8, AllocationProtect 16,
// PartitionId 20, RegionSize 24, State 32, Protect 36, Type 40; 48 bytes.
struct WinMemoryInformation {
    void* baseAddress;
    void* allocationBase;
    std::uint32_t allocationProtect;
    std::uint16_t partitionId;
    std::size_t regionSize;
    std::uint32_t state;
    std::uint32_t protect;
    std::uint32_t type;
};
static_assert(offsetof(WinMemoryInformation, regionSize) == 24 &&
              offsetof(WinMemoryInformation, state) == 32 && offsetof(WinMemoryInformation, protect) == 36 &&
              sizeof(WinMemoryInformation) == 48);

// MODULEINFO: lpBaseOfDll at 0, SizeOfImage 8, EntryPoint 16; 24 bytes.
struct WinModuleInformation {
    void* baseOfDll;
    std::uint32_t sizeOfImage;
    void* entryPoint;
};
static_assert(offsetof(WinModuleInformation, sizeOfImage) == 8 && sizeof(WinModuleInformation) == 24);

using WinFiberRoutine = void(__stdcall*)(void* parameter);
using WinExceptionFilter = long(__stdcall*)(WinExceptionPointers* pointers);
using WinProcedure = std::intptr_t(__stdcall*)();

extern "C" {
// Modules
__declspec(dllimport) void* __stdcall LoadLibraryW(const wchar_t* fileName);
__declspec(dllimport) int __stdcall FreeLibrary(void* module);
__declspec(dllimport) WinProcedure __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char* moduleName);
__declspec(dllimport) std::uint32_t
    __stdcall GetModuleFileNameW(void* module, wchar_t* fileName, std::uint32_t size);
__declspec(dllimport) void* __stdcall GetCurrentProcess();
__declspec(dllimport) int __stdcall K32GetModuleInformation(void* process, void* module,
                                                            WinModuleInformation* info, std::uint32_t size);
// Files, folders and text
__declspec(dllimport) std::uint32_t __stdcall GetCurrentDirectoryW(std::uint32_t size, wchar_t* buffer);
__declspec(dllimport) int __stdcall SetCurrentDirectoryW(const wchar_t* path);
__declspec(dllimport) int __stdcall DeleteFileA(const char* fileName);
__declspec(dllimport) int __stdcall DeleteFileW(const wchar_t* fileName);
__declspec(dllimport) int __stdcall CreateDirectoryW(const wchar_t* path, void* security);
__declspec(dllimport) int __stdcall RemoveDirectoryW(const wchar_t* path);
__declspec(dllimport) int __stdcall CopyFileW(const wchar_t* from, const wchar_t* to, int failIfExists);
__declspec(dllimport) int __stdcall GetFileAttributesExW(const wchar_t* fileName, int infoLevel,
                                                         WinFileAttributeData* info);
__declspec(dllimport) int __stdcall MultiByteToWideChar(std::uint32_t codePage, std::uint32_t flags,
                                                        const char* text, int length, wchar_t* wide,
                                                        int wideLength);
__declspec(dllimport) int __stdcall WideCharToMultiByte(std::uint32_t codePage, std::uint32_t flags,
                                                        const wchar_t* wide, int wideLength, char* text,
                                                        int length, const char* defaultChar,
                                                        int* usedDefaultChar);
__declspec(dllimport) std::uint32_t __stdcall GetLastError();
// Fibers
__declspec(dllimport) void* __stdcall ConvertThreadToFiber(void* parameter);
__declspec(dllimport) void* __stdcall CreateFiber(std::size_t stackSize, WinFiberRoutine routine,
                                                  void* parameter);
__declspec(dllimport) void __stdcall SwitchToFiber(void* fiber);
__declspec(dllimport) void __stdcall DeleteFiber(void* fiber);
// Memory
__declspec(dllimport) void* __stdcall VirtualAlloc(void* address, std::size_t size, std::uint32_t type,
                                                   std::uint32_t protect);
__declspec(dllimport) int __stdcall VirtualFree(void* address, std::size_t size, std::uint32_t type);
__declspec(dllimport) int __stdcall VirtualProtect(void* address, std::size_t size, std::uint32_t protect,
                                                   std::uint32_t* oldProtect);
__declspec(dllimport) std::size_t
    __stdcall VirtualQuery(const void* address, WinMemoryInformation* info, std::size_t length);
// Exceptions
__declspec(dllimport) void* __stdcall AddVectoredExceptionHandler(std::uint32_t first,
                                                                  WinExceptionFilter handler);
__declspec(dllimport) std::uint32_t __stdcall RemoveVectoredExceptionHandler(void* handle);
__declspec(dllimport) WinExceptionFilter __stdcall SetUnhandledExceptionFilter(WinExceptionFilter filter);
__declspec(dllimport) void __stdcall RaiseException(std::uint32_t code, std::uint32_t flags,
                                                    std::uint32_t count, const std::uintptr_t* arguments);
// Threads
__declspec(dllimport) void* __stdcall GetCurrentThread();
__declspec(dllimport) int __stdcall SetThreadContext(void* thread, const void* context);
// Time and the process
__declspec(dllimport) void __stdcall Sleep(std::uint32_t milliseconds);
__declspec(dllimport) int __stdcall QueryPerformanceCounter(std::int64_t* count);
__declspec(dllimport) int __stdcall QueryPerformanceFrequency(std::int64_t* frequency);
__declspec(dllimport) std::uint64_t __stdcall GetTickCount64();
__declspec(dllimport) void __stdcall ExitProcess(std::uint32_t exitCode);
}
