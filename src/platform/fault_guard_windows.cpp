// The fault guard on Windows: a vectored exception handler, first in the process's chain, that
// turns an access violation (or a guard-page hit) inside a guarded routine, on the thread that
// runs it, into a failed routine. It resumes the routine's guarded call (guarded_call_windows.S)
// by setting the stack pointer and instruction pointer of the faulting context, so that nothing
// between the call and the fault is unwound and the host's own code never sees the fault. Every
// other exception, and every fault of another thread or outside a guarded routine, is passed
// on untouched to the host's handlers.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace {

struct ExceptionRecord { // EXCEPTION_RECORD
    std::uint32_t code;
    std::uint32_t flags;
    ExceptionRecord* next;
    void* address;
    std::uint32_t parameterCount;
    std::uintptr_t information[15];
};

struct ExceptionPointers { // EXCEPTION_POINTERS
    ExceptionRecord* record;
    void* context; // CONTEXT, of which only two fields are written
};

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

constexpr std::uint32_t AccessViolation = 0xC0000005;    // EXCEPTION_ACCESS_VIOLATION
constexpr std::uint32_t GuardPageViolation = 0x80000001; // STATUS_GUARD_PAGE_VIOLATION
constexpr std::uint32_t PageGuard = 0x100;
constexpr long ContinueExecution = -1; // EXCEPTION_CONTINUE_EXECUTION
constexpr long ContinueSearch = 0;     // EXCEPTION_CONTINUE_SEARCH
// Offsets of Rsp and Rip in the x64 CONTEXT record.
constexpr std::size_t ContextRsp = 0x98;
constexpr std::size_t ContextRip = 0xF8;

// One guarded routine in progress.
struct GuardFrame {
    std::uintptr_t resumeStack; // set by HeliCrewGuardedCall just before it calls the routine
    std::uintptr_t faultAddress;
    GuardFrame* outer;
};

// The thread running guarded routines (0: none; no thread has the id 0) and its innermost
// frame. A handler on another thread compares the id only, and never reads the frame, which
// lives on the guarded thread's stack.
std::atomic<std::uint32_t> ActiveThread{0};
std::atomic<GuardFrame*> ActiveFrame{nullptr};
void* HandlerHandle = nullptr;

using VectoredHandler = long(__stdcall*)(ExceptionPointers* pointers);

} // namespace

extern "C" {
int HeliCrewGuardedCall(void (*routine)(void*), void* context, std::uintptr_t* resumeStack);
extern const char HeliCrewGuardedCallResume[];

__declspec(dllimport) void* __stdcall AddVectoredExceptionHandler(std::uint32_t first,
                                                                  VectoredHandler handler);
__declspec(dllimport) std::uint32_t __stdcall RemoveVectoredExceptionHandler(void* handle);
__declspec(dllimport) std::uint32_t __stdcall GetCurrentThreadId();
__declspec(dllimport) std::size_t
    __stdcall VirtualQuery(const void* address, MemoryBasicInformation* info, std::size_t length);
__declspec(dllimport) int __stdcall VirtualProtect(void* address, std::size_t size, std::uint32_t protect,
                                                   std::uint32_t* oldProtect);
}

namespace {

// The system took the guard flag off the page as it raised the exception; the host set it for
// its own reasons (a stack that grows, a watch on the page), so it is put back.
void RearmGuardPage(std::uintptr_t address) {
    MemoryBasicInformation info{};
    auto* const page = reinterpret_cast<void*>(address);
    std::uint32_t old = 0;
    if (VirtualQuery(page, &info, sizeof info) != 0 && (info.protect & PageGuard) == 0) {
        VirtualProtect(page, 1, info.protect | PageGuard, &old);
    }
}

long __stdcall OnException(ExceptionPointers* pointers) {
    const ExceptionRecord* const record = pointers->record;
    if (record->code != AccessViolation && record->code != GuardPageViolation) {
        return ContinueSearch;
    }
    if (ActiveThread.load(std::memory_order_relaxed) != GetCurrentThreadId()) {
        return ContinueSearch;
    }
    GuardFrame* const frame = ActiveFrame.load(std::memory_order_relaxed);
    if (frame == nullptr || frame->resumeStack == 0) {
        return ContinueSearch;
    }
    frame->faultAddress = record->parameterCount >= 2 ? record->information[1] : 0;
    if (record->code == GuardPageViolation) {
        RearmGuardPage(frame->faultAddress);
    }
    auto* const context = static_cast<std::uint8_t*>(pointers->context);
    const auto resume = reinterpret_cast<std::uintptr_t>(HeliCrewGuardedCallResume);
    std::memcpy(context + ContextRsp, &frame->resumeStack, sizeof frame->resumeStack);
    std::memcpy(context + ContextRip, &resume, sizeof resume);
    return ContinueExecution;
}

} // namespace

namespace Platform {

void InstallFaultGuard() {
    if (HandlerHandle == nullptr) {
        // First in the chain, so that a fault of a guarded read is ours alone: a host handler
        // that takes every access violation for a crash never sees it.
        HandlerHandle = AddVectoredExceptionHandler(1, OnException);
    }
}

void RemoveFaultGuard() {
    if (HandlerHandle != nullptr) {
        RemoveVectoredExceptionHandler(HandlerHandle);
        HandlerHandle = nullptr;
    }
}

bool RunGuarded(void (*routine)(void*), void* context, std::uintptr_t& faultAddress) {
    const std::uint32_t thread = GetCurrentThreadId();
    GuardFrame frame{0, 0, ActiveFrame.load(std::memory_order_relaxed)};
    ActiveFrame.store(&frame, std::memory_order_relaxed);
    ActiveThread.store(thread, std::memory_order_relaxed);
    const int returned = HeliCrewGuardedCall(routine, context, &frame.resumeStack);
    ActiveFrame.store(frame.outer, std::memory_order_relaxed);
    ActiveThread.store(frame.outer != nullptr ? thread : 0, std::memory_order_relaxed);
    faultAddress = frame.faultAddress;
    return returned != 0;
}

} // namespace Platform
