// The fault guard of the platform seam for the native tests, the fuzz targets and the
// benchmark: a SIGSEGV (and SIGBUS) handler that ends a guarded routine with siglongjmp when the
// fault happened on the thread that runs it. So the tests can make real pages PROT_NONE behind
// the memory map's back, as another host thread would, and see the plugin survive the read.
// Every other fault goes on to the handler that was there before (the sanitizers', the fuzzer's,
// a test's own), as the host's handlers do on Windows. The Windows builds of the tests link the
// plugin's own guard (src/platform/fault_guard_windows.cpp) instead.
#ifndef _WIN32
#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "sim_platform.h"

namespace {

struct GuardFrame {
    sigjmp_buf resume;
    std::uintptr_t faultAddress;
    GuardFrame* outer;
};

thread_local GuardFrame* ActiveFrame = nullptr;

struct GuardState {
    bool installed = false;
    void (*watch)(std::uintptr_t address) = nullptr;
    struct sigaction previousSegv {};
    struct sigaction previousBus {};
};

GuardState Guard;

// Hands a fault that is not ours on as if our handler had never been installed.
void PassOn(int signal, siginfo_t* info, void* context) {
    const struct sigaction& previous = signal == SIGBUS ? Guard.previousBus : Guard.previousSegv;
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        previous.sa_sigaction(signal, info, context);
    } else if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN) {
        // Returning retries the faulting access, which now meets the default action.
        sigaction(signal, &previous, nullptr);
    } else {
        previous.sa_handler(signal);
    }
}

void OnFault(int signal, siginfo_t* info, void* context) {
    GuardFrame* const frame = ActiveFrame;
    if (frame == nullptr) {
        PassOn(signal, info, context);
        return;
    }
    frame->faultAddress = reinterpret_cast<std::uintptr_t>(info->si_addr);
    if (Guard.watch != nullptr) {
        Guard.watch(frame->faultAddress);
    }
    siglongjmp(frame->resume, 1);
}

} // namespace

namespace SimPlatform {

bool IsFaultGuardInstalled() {
    return Guard.installed;
}

void SetGuardedFaultWatch(void (*watch)(std::uintptr_t address)) {
    Guard.watch = watch;
}

} // namespace SimPlatform

namespace Platform {

void InstallFaultGuard() {
    if (Guard.installed) {
        return;
    }
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    // SA_NODEFER: a guarded routine left by siglongjmp (without restoring the signal mask,
    // which would cost a system call per guarded read) must not leave SIGSEGV blocked.
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &Guard.previousSegv);
    sigaction(SIGBUS, &action, &Guard.previousBus);
    Guard.installed = true;
}

void RemoveFaultGuard() {
    if (!Guard.installed) {
        return;
    }
    sigaction(SIGSEGV, &Guard.previousSegv, nullptr);
    sigaction(SIGBUS, &Guard.previousBus, nullptr);
    Guard.installed = false;
}

bool RunGuarded(void (*routine)(void*), void* context, std::uintptr_t& faultAddress) {
    GuardFrame frame;
    frame.faultAddress = 0;
    frame.outer = ActiveFrame;
    // An exception that leaves the routine (a test's) leaves the frame too, as on Windows.
    struct Leave {
        const GuardFrame& frame;
        ~Leave() { ActiveFrame = frame.outer; }
    } leave{frame};
    if (sigsetjmp(frame.resume, 0) == 0) {
        ActiveFrame = &frame;
        routine(context);
        faultAddress = 0;
        return true;
    }
    faultAddress = frame.faultAddress;
    return false;
}

// With the C library's memcpy, which the sanitizers check.
bool GuardedCopy(void* destination, const void* source, std::size_t size) {
    struct Copy {
        void* destination;
        const void* source;
        std::size_t size;
    } copy{destination, source, size};
    std::uintptr_t faultAddress = 0;
    return RunGuarded(
        [](void* context) {
            const Copy& c = *static_cast<const Copy*>(context);
            std::memcpy(c.destination, c.source, c.size);
        },
        &copy, faultAddress);
}

} // namespace Platform
#endif
