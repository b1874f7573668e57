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
#include "platform/windows_system.h"

extern "C" { // guarded_call_windows.S
int HeliCrewGuardedCall(void (*routine)(void*), void* context, std::uintptr_t* resumeStack);
extern const char HeliCrewGuardedCallResume[];
}

namespace {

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

// The system took the guard flag off the page as it raised the exception; the host set it for
// its own reasons (a stack that grows, a watch on the page), so it is put back.
void RearmGuardPage(std::uintptr_t address) {
    Windows::MemoryBasicInformation info{};
    auto* const page = reinterpret_cast<void*>(address);
    std::uint32_t old = 0;
    if (VirtualQuery(page, &info, sizeof info) != 0 && (info.protect & Windows::PageGuard) == 0) {
        VirtualProtect(page, 1, info.protect | Windows::PageGuard, &old);
    }
}

long __stdcall OnException(Windows::ExceptionPointers* pointers) {
    const Windows::ExceptionRecord* const record = pointers->record;
    if (record->code != Windows::AccessViolation && record->code != Windows::GuardPageViolation) {
        return Windows::ContinueSearch;
    }
    if (ActiveThread.load(std::memory_order_relaxed) != GetCurrentThreadId()) {
        return Windows::ContinueSearch;
    }
    GuardFrame* const frame = ActiveFrame.load(std::memory_order_relaxed);
    if (frame == nullptr || frame->resumeStack == 0) {
        return Windows::ContinueSearch;
    }
    frame->faultAddress = record->parameterCount >= 2 ? record->information[1] : 0;
    if (record->code == Windows::GuardPageViolation) {
        RearmGuardPage(frame->faultAddress);
    }
    auto* const context = static_cast<std::uint8_t*>(pointers->context);
    const auto resume = reinterpret_cast<std::uintptr_t>(HeliCrewGuardedCallResume);
    std::memcpy(context + Windows::ContextRsp, &frame->resumeStack, sizeof frame->resumeStack);
    std::memcpy(context + Windows::ContextRip, &resume, sizeof resume);
    return Windows::ContinueExecution;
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
