// The few Windows functions the host executable uses, declared by hand with their documented
// x64 signatures, as the plugin's own platform code does.
#pragma once

#include <cstddef>
#include <cstdint>

// Page protections are single values, not flags to be combined with each other; the one in force
// is what VirtualQuery reports in protect.
inline constexpr std::uint32_t WinPageNoAccess = 0x01;
inline constexpr std::uint32_t WinPageReadWrite = 0x04;
inline constexpr std::uint32_t WinMemCommit = 0x1000;
inline constexpr std::uint32_t WinMemDecommit = 0x4000;
// What a WinExceptionFilter answers: 0 passes the exception on, while -1 resumes at the faulting
// instruction, which faults again unless the handler has removed the cause.
inline constexpr long WinExceptionContinueSearch = 0;
inline constexpr long WinExceptionContinueExecution = -1;
// Reserving claims only addresses; a page can be touched once WinMemCommit has backed it. Both may
// be combined in one VirtualAlloc call.
inline constexpr std::uint32_t WinMemReserve = 0x2000;
inline constexpr std::uint32_t WinExceptionAccessViolation = 0xC0000005;
// Meant for the filter given to SetUnhandledExceptionFilter, where it ends the process; a vectored
// handler answers with one of the other two values.
inline constexpr long WinExceptionExecuteHandler = 1;

// EXCEPTION_RECORD and EXCEPTION_POINTERS, as far as the crash report reads them.
struct WinExceptionRecord {
    std::uint32_t code;
    std::uint32_t flags;
    WinExceptionRecord* next;
    void* address;
    std::uint32_t parameterCount;
    // Only the first parameterCount elements are filled. For an access violation, element 0 tells
    // the kind of access (0 read, 1 write, 8 execute) and element 1 the address that was touched.
    std::uintptr_t information[15];
};
struct WinExceptionPointers {
    WinExceptionRecord* record;
    void* context;
};

// MEMORY_BASIC_INFORMATION, 64-bit layout.
struct WinMemoryInformation {
    void* baseAddress;
    void* allocationBase;
    std::uint32_t allocationProtect;
    // Sits at offset 20 in what would otherwise be padding, so regionSize still falls at 24 and
    // the whole structure takes 48 bytes.
    std::uint16_t partitionId;
    std::size_t regionSize;
    std::uint32_t state;
    std::uint32_t protect;
    std::uint32_t type;
};

// MODULEINFO.
struct WinModuleInformation {
    void* baseOfDll;
    // Four bytes of padding follow, which puts entryPoint at 16 and makes the structure 24 bytes,
    // the size K32GetModuleInformation has to be told.
    std::uint32_t sizeOfImage;
    void* entryPoint;
};

using WinFiberRoutine = void(__stdcall*)(void* parameter);
using WinExceptionFilter = long(__stdcall*)(WinExceptionPointers* pointers);
using WinProcedure = std::intptr_t(__stdcall*)();

extern "C" {
// Each successful load adds a reference to the module and needs its own FreeLibrary;
// GetModuleHandleA adds none, so its result must not be freed.
__declspec(dllimport) void* __stdcall LoadLibraryA(const char* fileName);
__declspec(dllimport) void* __stdcall LoadLibraryW(const wchar_t* fileName);
__declspec(dllimport) int __stdcall FreeLibrary(void* module);
// The result has to be cast to the function's real signature before the call, since WinProcedure
// takes no arguments.
__declspec(dllimport) WinProcedure __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char* moduleName);
// A path that does not fit is cut off and the answer then equals size, so only a smaller nonzero
// answer means a complete path.
__declspec(dllimport) std::uint32_t
    __stdcall GetModuleFileNameA(void* module, char* fileName, std::uint32_t size);
__declspec(dllimport) std::uint32_t
    __stdcall GetModuleFileNameW(void* module, wchar_t* fileName, std::uint32_t size);
// Size comes before the buffer here, unlike in GetModuleFileNameA. A buffer too small yields the
// size needed, terminator included; success yields the length without it.
__declspec(dllimport) std::uint32_t __stdcall GetCurrentDirectoryA(std::uint32_t size, char* buffer);
__declspec(dllimport) std::uint32_t __stdcall GetCurrentDirectoryW(std::uint32_t size, wchar_t* buffer);
__declspec(dllimport) int __stdcall SetCurrentDirectoryW(const wchar_t* path);
__declspec(dllimport) int __stdcall DeleteFileA(const char* fileName);
__declspec(dllimport) int __stdcall DeleteFileW(const wchar_t* fileName);
__declspec(dllimport) int __stdcall CreateDirectoryW(const wchar_t* path, void* security);
__declspec(dllimport) int __stdcall RemoveDirectoryW(const wchar_t* path);
__declspec(dllimport) int __stdcall CopyFileW(const wchar_t* from, const wchar_t* to, int failIfExists);
// A wideLength of 0 writes nothing and answers the room needed. With length -1 the text is read up
// to its terminator, which is then converted and counted too.
__declspec(dllimport) int __stdcall MultiByteToWideChar(std::uint32_t codePage, std::uint32_t flags,
                                                        const char* text, int length, wchar_t* wide,
                                                        int wideLength);
__declspec(dllimport) int __stdcall WideCharToMultiByte(std::uint32_t codePage, std::uint32_t flags,
                                                        const wchar_t* wide, int wideLength, char* text,
                                                        int length, const char* defaultChar,
                                                        int* usedDefaultChar);
// Must be read straight after the failed call, because later calls may overwrite the value.
__declspec(dllimport) std::uint32_t __stdcall GetLastError();
// A thread has to become a fiber before it may call SwitchToFiber; the answer is the fiber to
// switch back to.
__declspec(dllimport) void* __stdcall ConvertThreadToFiber(void* parameter);
__declspec(dllimport) void* __stdcall CreateFiber(std::size_t stackSize, WinFiberRoutine routine,
                                                  void* parameter);
__declspec(dllimport) void __stdcall SwitchToFiber(void* fiber);
// Must not be given the running fiber unless the thread is to end with it.
__declspec(dllimport) void __stdcall DeleteFiber(void* fiber);
// The change covers every page the range touches, even for one byte. oldProtect must point to a
// variable, or the call fails.
__declspec(dllimport) int __stdcall VirtualProtect(void* address, std::size_t size, std::uint32_t protect,
                                                   std::uint32_t* oldProtect);
__declspec(dllimport) void* __stdcall VirtualAlloc(void* address, std::size_t size, std::uint32_t type,
                                                   std::uint32_t protect);
__declspec(dllimport) int __stdcall VirtualFree(void* address, std::size_t size, std::uint32_t type);
__declspec(dllimport) void* __stdcall AddVectoredExceptionHandler(std::uint32_t first,
                                                                  WinExceptionFilter handler);
__declspec(dllimport) std::uint32_t __stdcall RemoveVectoredExceptionHandler(void* handle);
// Answers the number of bytes written to info, 0 on failure.
__declspec(dllimport) std::size_t
    __stdcall VirtualQuery(const void* address, WinMemoryInformation* info, std::size_t length);
__declspec(dllimport) void* __stdcall GetCurrentProcess();
__declspec(dllimport) int __stdcall K32GetModuleInformation(void* process, void* module,
                                                            WinModuleInformation* info, std::uint32_t size);
__declspec(dllimport) void __stdcall Sleep(std::uint32_t milliseconds);
// Counts ticks, not time: a difference becomes seconds only when divided by
// QueryPerformanceFrequency.
__declspec(dllimport) int __stdcall QueryPerformanceCounter(std::int64_t* count);
__declspec(dllimport) int __stdcall QueryPerformanceFrequency(std::int64_t* frequency);
__declspec(dllimport) std::uint64_t __stdcall GetTickCount64();
__declspec(dllimport) WinExceptionFilter __stdcall SetUnhandledExceptionFilter(WinExceptionFilter filter);
__declspec(dllimport) void __stdcall ExitProcess(std::uint32_t exitCode);
}
