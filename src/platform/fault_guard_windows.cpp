// The fault guard on Windows. A memory fault (an access violation, a guard-page hit, a page
// that cannot be read in) inside a guarded routine, on the thread that runs it, becomes a failed
// routine, by one of two ways:
//
// - A fault of the plugin's own code (its instruction lies in the plugin's image) is the
//   plugin's alone: a vectored handler, first in the process's chain, resumes the routine's
//   guarded call (guarded_call_windows.S) by setting the stack pointer and instruction pointer of
//   the faulting context. The plugin's code between the call and the fault holds nothing that
//   needs unwinding, and no host handler ever sees the fault.
// - A fault of host code that the plugin called under the guard goes to the host first, as it
//   would without the guard: to its vectored handlers, then to its own frame handlers. Only when
//   none of them handled it does the system reach the frame handler of the guarded call, which
//   ends the call as __except does, by unwinding the host's frames up to it.
//
// Whatever leaves a guarded routine, the guard's record of the call goes with it: the call
// itself on a return or a fault, the frame handler when an unwind passes through the call (an
// exception caught above it). Every other exception, and every fault of another thread or
// outside a guarded routine, goes on untouched to the host's handlers.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "platform/windows_system.h"

extern "C" { // guarded_call_windows.S
int HeliCrewGuardedCall(void (*routine)(void*), void* context, std::uintptr_t* frameRecord);
extern const char HeliCrewGuardedCallResume[];
int HeliCrewGuardedCallHandler(Windows::ExceptionRecord* record, void* establisherFrame, void* context,
                               void* dispatcherContext);
}

namespace {

// One guarded routine in progress: its frame record, which HeliCrewGuardedCall is given.
struct GuardFrame {
    std::uintptr_t resumeStack; // set by HeliCrewGuardedCall just before it calls the routine
    std::uintptr_t faultAddress;
    GuardFrame* outer;
};

// Where HeliCrewGuardedCall keeps the frame record it was given, from the stack pointer its
// routine is called with, which is the frame the system gives its frame handler.
constexpr std::size_t HeliCrewGuardedCallRecordSlot = 200;

// The thread running guarded routines (0: none; no thread has the id 0) and its innermost
// frame. A handler on another thread compares the id only, and never reads the frame, which
// lives on the guarded thread's stack.
std::atomic<std::uint32_t> ActiveThread{0};
std::atomic<GuardFrame*> ActiveFrame{nullptr};

struct GuardState {
    void* handlerHandle = nullptr;
    std::uintptr_t imageBase = 0;
    std::uintptr_t imageSize = 0;
};
GuardState Guard;

bool IsMemoryFault(std::uint32_t code) {
    return code == Windows::AccessViolation || code == Windows::InPageError ||
           code == Windows::GuardPageViolation;
}

bool IsInPluginImage(const void* instruction) {
    return reinterpret_cast<std::uintptr_t>(instruction) - Guard.imageBase < Guard.imageSize;
}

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

// Notes the address the fault could not access (0 when the system did not say) in the frame.
void RecordFault(GuardFrame& frame, const Windows::ExceptionRecord& record) {
    frame.faultAddress = record.parameterCount >= 2 ? record.information[1] : 0;
    if (record.code == Windows::GuardPageViolation) {
        RearmGuardPage(frame.faultAddress);
    }
}

// The frame record that the guarded call whose frame the system names keeps in that frame.
GuardFrame& FrameRecordOf(void* establisherFrame) {
    GuardFrame* frame = nullptr;
    std::memcpy(&frame, static_cast<std::uint8_t*>(establisherFrame) + HeliCrewGuardedCallRecordSlot,
                sizeof frame);
    return *frame;
}

void EnterFrame(GuardFrame& frame) {
    ActiveFrame.store(&frame, std::memory_order_relaxed);
    ActiveThread.store(GetCurrentThreadId(), std::memory_order_relaxed);
}

void LeaveFrame(const GuardFrame& frame) {
    ActiveFrame.store(frame.outer, std::memory_order_relaxed);
    ActiveThread.store(frame.outer != nullptr ? GetCurrentThreadId() : 0, std::memory_order_relaxed);
}

long __stdcall OnPluginFault(Windows::ExceptionPointers* pointers) {
    const Windows::ExceptionRecord& record = *pointers->record;
    if (!IsMemoryFault(record.code) || !IsInPluginImage(record.address) ||
        ActiveThread.load(std::memory_order_relaxed) != GetCurrentThreadId()) {
        return Windows::ContinueSearch;
    }
    GuardFrame* const frame = ActiveFrame.load(std::memory_order_relaxed);
    if (frame == nullptr || frame->resumeStack == 0) {
        return Windows::ContinueSearch;
    }
    RecordFault(*frame, record);
    auto* const context = static_cast<std::uint8_t*>(pointers->context);
    const auto resume = reinterpret_cast<std::uintptr_t>(HeliCrewGuardedCallResume);
    std::memcpy(context + Windows::ContextRsp, &frame->resumeStack, sizeof frame->resumeStack);
    std::memcpy(context + Windows::ContextRip, &resume, sizeof resume);
    return Windows::ContinueExecution;
}

struct Copy {
    void* destination;
    const void* source;
    std::size_t size;
};

// The plugin's own instructions, not the C runtime's memcpy: a fault counts as the plugin's
// only when its instruction lies in the plugin's image.
void CopyBytes(void* context) {
    Copy c = *static_cast<const Copy*>(context);
    asm volatile("rep movsb" : "+D"(c.destination), "+S"(c.source), "+c"(c.size) : : "memory");
}

} // namespace

// Called by the system for HeliCrewGuardedCall's frame: an exception raised below it that no
// handler below handled, or an unwind on its way through.
extern "C" int HeliCrewGuardedCallHandler(Windows::ExceptionRecord* record, void* establisherFrame,
                                          void* context, void*) {
    GuardFrame& frame = FrameRecordOf(establisherFrame);
    if ((record->flags & Windows::ExceptionUnwind) != 0) {
        LeaveFrame(frame);
        return Windows::FrameContinueSearch;
    }
    if (Guard.handlerHandle == nullptr || !IsMemoryFault(record->code)) {
        return Windows::FrameContinueSearch;
    }
    RecordFault(frame, *record);
    // Runs the host's termination handlers between the fault and the call, and resumes the
    // call in its own frame; it does not return.
    RtlUnwindEx(establisherFrame, HeliCrewGuardedCallResume, record, nullptr, context, nullptr);
    return Windows::FrameContinueSearch;
}

namespace Platform {

void InstallFaultGuard() {
    if (Guard.handlerHandle != nullptr) {
        return;
    }
    Windows::ModuleInformation image{};
    if (K32GetModuleInformation(GetCurrentProcess(), const_cast<std::uint8_t*>(__ImageBase), &image,
                                sizeof image) != 0) {
        Guard.imageBase = reinterpret_cast<std::uintptr_t>(image.baseOfDll);
        Guard.imageSize = image.sizeOfImage;
    }
    // First in the chain, so that a fault of the plugin's own read is the plugin's alone: a
    // host handler that takes every access violation for a crash never sees it.
    Guard.handlerHandle = AddVectoredExceptionHandler(1, OnPluginFault);
}

void RemoveFaultGuard() {
    if (Guard.handlerHandle != nullptr) {
        RemoveVectoredExceptionHandler(Guard.handlerHandle);
        Guard.handlerHandle = nullptr;
    }
}

bool RunGuarded(void (*routine)(void*), void* context, std::uintptr_t& faultAddress) {
    GuardFrame frame{0, 0, ActiveFrame.load(std::memory_order_relaxed)};
    EnterFrame(frame);
    const int returned = HeliCrewGuardedCall(routine, context, &frame.resumeStack);
    LeaveFrame(frame);
    faultAddress = frame.faultAddress;
    return returned != 0;
}

bool GuardedCopy(void* destination, const void* source, std::size_t size) {
    Copy copy{destination, source, size};
    std::uintptr_t faultAddress = 0;
    return RunGuarded(CopyBytes, &copy, faultAddress);
}

} // namespace Platform
