// The Windows side of the platform seam, run under Wine: above all, that the memory map is
// read right, since it is what keeps the probes from faulting inside the host.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <thread>

#include "platform/platform.h"
#include "test_files.h"
#include "windows_api.h"

extern "C" {
// kept_registers_windows.S
std::uint32_t KeptRegistersLostAcrossGuardedCall(const void* call, void (*routine)(void*), void* context,
                                                 std::uintptr_t* third);
void OverwriteKeptRegistersAndRead(void* address);
void CopyWithStringMove(void* to, const void* from, std::size_t size);
// host_routines_windows.S: host code, in platform_test_host.dll
__declspec(dllimport) int HostAnswersAfterItsOwnFault(const std::uint8_t* at);
__declspec(dllimport) int HostCatchesAnyException(void (*routine)(void*), void* context);
__declspec(dllimport) int HostReadsHoldingALock(const std::uint8_t* at, std::int32_t* lock);
__declspec(dllimport) void HostSpoilsCallStateAndFaults(void* at);
// guarded_call_windows.S, under the fault guard's own declaration
int HeliCrewGuardedCall(void (*routine)(void*), void* context, std::uintptr_t* resumeStack);
extern const char HeliCrewGuardedCallResume[];
}

namespace {

constexpr std::size_t Page = 4096;
constexpr std::uint32_t Committed = WinMemCommit | WinMemReserve;

TEST(PlatformWindows, MemoryQueriesTellReadableWritableAndExecutablePagesApart) {
    struct Case {
        const char* name;
        std::uint32_t type;
        std::uint32_t protect;
        bool readable;
        bool writable;
        bool executable;
    } const cases[] = {
        {"read-write", Committed, WinPageReadWrite, true, true, false},
        {"read-only", Committed, WinPageReadOnly, true, false, false},
        {"no access", Committed, WinPageNoAccess, false, false, false},
        {"guard page", Committed, WinPageReadWrite | WinPageGuard, false, false, false},
        {"execute only", Committed, WinPageExecute, false, false, true},
        {"execute-read", Committed, WinPageExecuteRead, true, false, true},
        {"execute-read-write", Committed, WinPageExecuteReadWrite, true, true, true},
        {"execute-read guard page", Committed, WinPageExecuteRead | WinPageGuard, false, false, false},
        {"reserved, not committed", WinMemReserve, WinPageNoAccess, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* const pages = VirtualAlloc(nullptr, 2 * Page, c.type, c.protect);
        ASSERT_NE(pages, nullptr);
        const auto* inside = static_cast<const std::uint8_t*>(pages) + Page + 100;
        Platform::MemoryRegion region{};
        ASSERT_TRUE(Platform::QueryMemory(inside, region));
        EXPECT_EQ(region.readable, c.readable);
        EXPECT_EQ(region.writable, c.writable);
        EXPECT_EQ(Platform::IsExecutable(inside), c.executable);
        const auto at = reinterpret_cast<std::uintptr_t>(inside);
        EXPECT_LE(region.base, at);
        EXPECT_GT(region.base + region.size, at) << "the region holds the address asked about";
        WinMemoryInformation own{};
        ASSERT_NE(VirtualQuery(inside, &own, sizeof own), 0u);
        EXPECT_EQ(region.base, reinterpret_cast<std::uintptr_t>(own.baseAddress));
        EXPECT_EQ(region.size, own.regionSize)
            << "the region the system reports, read through the test's own layout";
        VirtualFree(pages, 0, WinMemRelease);
    }
}

TEST(PlatformWindows, HostModuleRangeIsTheMainExecutablesImage) {
    const Platform::ModuleRange range = Platform::HostModuleRange();
    EXPECT_EQ(range.base, GetModuleHandleA(nullptr));
    WinModuleInformation own{};
    ASSERT_NE(K32GetModuleInformation(GetCurrentProcess(), GetModuleHandleA(nullptr), &own, sizeof own), 0);
    EXPECT_EQ(range.size, own.sizeOfImage)
        << "the image size the system reports, read through the test's own layout";
    const auto code = reinterpret_cast<std::uintptr_t>(&Platform::HostModuleRange);
    const auto base = reinterpret_cast<std::uintptr_t>(range.base);
    EXPECT_TRUE(code >= base && code < base + range.size) << "this program's code lies inside the range";
}

TEST(PlatformWindows, CodeOfThisProgramIsExecutableAndItsDataIsNot) {
    static const int data = 1;
    EXPECT_TRUE(Platform::IsExecutable(reinterpret_cast<const void*>(&Platform::HostModuleRange)));
    EXPECT_FALSE(Platform::IsExecutable(&data));
    EXPECT_FALSE(Platform::IsExecutable(nullptr));
}

TEST(PlatformWindows, ModuleFileNameIsTheWholePathAsUtf8) {
    wchar_t wide[1024] = {};
    const std::uint32_t wideLength = GetModuleFileNameW(nullptr, wide, 1024);
    ASSERT_GT(wideLength, 4u);
    const std::string_view path = Platform::ModuleFileName(GetModuleHandleA(nullptr));
    ASSERT_GT(path.size(), 4u);
    EXPECT_EQ(path.substr(path.size() - 4), ".exe");
    EXPECT_EQ(path.find('?'), std::string_view::npos);
    EXPECT_EQ(path.data()[path.size()], '\0');
    EXPECT_EQ(
        std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(path.data()), path.size())),
        std::filesystem::path(wide));
}

// Written and read back through the seam, and found by the system under its wide name.
TEST(PlatformWindows, FilesOpenAndAreLookedAtByUtf8PathsInAnyScriptAndOfAnyLength) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "helicrew-platform-files";
    const std::u8string step(70, u8'd');
    const std::u8string folders[] = {u8"Вертолёт", u8"直升机",
                                     step + u8"\\" + step + u8"\\" + step + u8"\\" + step};
    for (const std::u8string& folder : folders) {
        const std::filesystem::path directory = root / std::filesystem::path(folder);
        std::filesystem::create_directories(directory);
        const std::u8string file = (directory / u8"Экипаж.ini").u8string();
        const char* utf8 = reinterpret_cast<const char*>(file.c_str());
        SCOPED_TRACE(utf8);
        EXPECT_GT(file.size(), folder.size());

        std::FILE* written = Platform::OpenFile(utf8, Platform::FileAccess::Write);
        ASSERT_NE(written, nullptr);
        EXPECT_GE(std::fputs("73 52 51 47", written), 0);
        std::fclose(written);
        EXPECT_TRUE(std::filesystem::exists(directory / u8"Экипаж.ini"));

        std::FILE* read = Platform::OpenFile(utf8, Platform::FileAccess::Read);
        ASSERT_NE(read, nullptr);
        char text[16] = {};
        EXPECT_EQ(std::fread(text, 1, sizeof text - 1, read), 11u);
        std::fclose(read);
        EXPECT_STREQ(text, "73 52 51 47");

        // The look: what the system itself says of the file, its time in 100 ns since 1601.
        WinFileAttributeData data{};
        ASSERT_NE(GetFileAttributesExW(
                      (L"\\\\?\\" +
                       std::filesystem::absolute(directory / u8"Экипаж.ini").make_preferred().wstring())
                          .c_str(),
                      WinFileInfoStandard, &data),
                  0);
        const Platform::FileStamp stamp = Platform::LookAtFile(utf8);
        EXPECT_TRUE(stamp.found);
        EXPECT_EQ(stamp.size, 11u);
        EXPECT_EQ(stamp.lastWriteTime, std::uint64_t{data.times[5]} << 32 | data.times[4]);
        std::FILE* longer = Platform::OpenFile(utf8, Platform::FileAccess::Write);
        ASSERT_NE(longer, nullptr);
        EXPECT_GE(std::fputs("73 52 51 47 ", longer), 0);
        std::fclose(longer);
        EXPECT_EQ(Platform::LookAtFile(utf8).size, 12u) << "a change shows at the next look";
        RemoveByPathOfAnyLength(directory / u8"Экипаж.ini");
        EXPECT_EQ(Platform::LookAtFile(utf8), Platform::FileStamp{}) << "a file that went is not found";
        for (std::filesystem::path inside = directory; inside != root; inside = inside.parent_path()) {
            RemoveByPathOfAnyLength(inside);
        }
    }
    EXPECT_EQ(Platform::OpenFile("\xC3(", Platform::FileAccess::Read), nullptr) << "not UTF-8 text";
    EXPECT_FALSE(Platform::LookAtFile("\xC3(").found) << "not UTF-8 text";
    EXPECT_FALSE(Platform::LookAtFile((root / "no such folder" / "HeliCrew.ini").string().c_str()).found);
    const Platform::FileStamp folder = Platform::LookAtFile(root.string().c_str());
    EXPECT_TRUE(folder.found) << "a folder is something there";
    std::filesystem::remove(root);
}

TEST(PlatformWindows, TickCountCountsMillisecondsSinceStart) {
    const std::uint64_t first = Platform::TickCount();
    const std::uint64_t second = Platform::TickCount();
    EXPECT_GT(first, 0u);
    EXPECT_GE(second, first);
}

// ---- The fault guard ----------------------------------------------------------------------

constexpr std::uint32_t HostsOwnException = 0xE0484331;

// Pages of the test, freed at the end of its scope.
struct TestPages {
    std::uint8_t* base;
    explicit TestPages(std::uint32_t protect, std::size_t count = 1)
        : base(static_cast<std::uint8_t*>(VirtualAlloc(nullptr, count * Page, Committed, protect))) {}
    ~TestPages() { VirtualFree(base, 0, WinMemRelease); }
    TestPages(const TestPages&) = delete;
    TestPages& operator=(const TestPages&) = delete;
};

// The handlers that the read may meet change the test's state, behind the compiler's back as a
// signal handler does: nothing of that state may be read before the read.
void ReadByte(void* context) {
    const auto* const at = *static_cast<const volatile std::uint8_t* const*>(context);
    static_cast<void>(*at);
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void WriteByte(void* context) {
    auto* const at = *static_cast<volatile std::uint8_t* const*>(context);
    *at = 1;
}

void CallRoutine(void* context) {
    void (*routine)() = nullptr;
    std::memcpy(&routine, context, sizeof routine);
    routine();
}

// Faults at once: the guard resumes behind the call, and the answer tells where.
TEST(FaultGuard, AGuardedAccessThatFaultsFailsAndTellsWhere) {
    Platform::InstallFaultGuard();
    TestPages noAccess(WinPageNoAccess);
    TestPages readOnly(WinPageReadOnly);
    TestPages guarded(WinPageReadWrite | WinPageGuard);
    TestPages code(WinPageReadWrite);
    code.base[0] = 0xC3; // ret
    std::uint32_t old = 0;
    ASSERT_NE(VirtualProtect(code.base, Page, WinPageNoAccess, &old), 0);
    struct Case {
        const char* name;
        void (*routine)(void*);
        std::uint8_t* at;
    } const cases[] = {
        {"read of a no-access page", ReadByte, noAccess.base + 100},
        {"write to a read-only page", WriteByte, readOnly.base + 200},
        {"call into a no-access page", CallRoutine, code.base},
        {"read of a guard page", ReadByte, guarded.base + 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t* at = c.at;
        std::uintptr_t fault = 0;
        EXPECT_FALSE(Platform::RunGuarded(c.routine, &at, fault));
        EXPECT_EQ(fault, reinterpret_cast<std::uintptr_t>(c.at));
    }
    WinMemoryInformation info{};
    VirtualQuery(guarded.base, &info, sizeof info);
    EXPECT_EQ(info.protect, WinPageReadWrite | WinPageGuard) << "the host's guard page is armed again";
    std::uint8_t* at = readOnly.base;
    std::uintptr_t fault = 1;
    EXPECT_TRUE(Platform::RunGuarded(ReadByte, &at, fault)) << "a good read completes";
    EXPECT_EQ(fault, 0u);
    Platform::RemoveFaultGuard();
}

// The faulting routine zeroes every register its caller may keep values in, as a routine that
// uses them would, and faults before it could restore them: the guard's call must.
void ClobberAndFault(void* context) {
    asm volatile(
        "xorl %%ebx, %%ebx\n\txorl %%esi, %%esi\n\txorl %%edi, %%edi\n\txorl %%r12d, %%r12d\n\t"
        "xorl %%r13d, %%r13d\n\txorl %%r14d, %%r14d\n\txorl %%r15d, %%r15d\n\t"
        "xorps %%xmm6, %%xmm6\n\txorps %%xmm7, %%xmm7\n\txorps %%xmm8, %%xmm8\n\txorps %%xmm9, %%xmm9\n\t"
        "xorps %%xmm10, %%xmm10\n\txorps %%xmm11, %%xmm11\n\txorps %%xmm12, %%xmm12\n\t"
        "xorps %%xmm13, %%xmm13\n\txorps %%xmm14, %%xmm14\n\txorps %%xmm15, %%xmm15" ::
            : "rbx", "rsi", "rdi", "r12", "r13", "r14", "r15", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",
              "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
    ReadByte(context);
}

// Of KeptRegistersLostAcrossGuardedCall's answer: a bit for each register that came back changed.
void ExpectEveryKeptRegisterSurvived(std::uint32_t lost) {
    const char* const registers[] = {"rbx",   "rbp",   "rdi",   "rsi",   "r12",
                                     "r13",   "r14",   "r15",   "xmm6",  "xmm7",
                                     "xmm8",  "xmm9",  "xmm10", "xmm11", "xmm12",
                                     "xmm13", "xmm14", "xmm15", "MXCSR", "the x87 control word"};
    for (std::size_t bit = 0; bit < std::size(registers); ++bit) {
        EXPECT_EQ(lost >> bit & 1, 0u) << registers[bit] << " did not survive the fault";
    }
    EXPECT_EQ(lost >> std::size(registers) & 1, 0u) << "the direction flag came back set";
    EXPECT_EQ(lost >> (std::size(registers) + 1), 0u);
}

// Routines that spoil what a call must keep, then fault on the no-access page they are given:
// a fault of the plugin's own code, which the guard resumes itself, and one of host code, which
// the system unwinds to the guarded call.
struct SpoilingRoutine {
    const char* name;
    void (*routine)(void*);
};
const SpoilingRoutine SpoilingRoutines[] = {
    {"the plugin's own code", OverwriteKeptRegistersAndRead},
    {"host code", HostSpoilsCallStateAndFaults},
};

TEST(FaultGuard, TheCallersRegistersSurviveAFault) {
    Platform::InstallFaultGuard();
    TestPages noAccess(WinPageNoAccess);
    volatile std::uint64_t seed = 0x9E3779B97F4A7C15;
    volatile double realSeed = 1.5;
    std::uint64_t kept[7];
    double keptReal[10];
    for (std::uint64_t i = 0; i < 7; ++i) {
        kept[i] = seed * (i + 3);
    }
    for (int i = 0; i < 10; ++i) {
        keptReal[i] = realSeed * (i + 2);
    }
    // Values the compiler keeps in registers across the call.
    std::uint64_t a = kept[0], b = kept[1], c = kept[2], d = kept[3], e = kept[4], f = kept[5], g = kept[6];
    double r0 = keptReal[0], r1 = keptReal[1], r2 = keptReal[2], r3 = keptReal[3], r4 = keptReal[4];
    double r5 = keptReal[5], r6 = keptReal[6], r7 = keptReal[7], r8 = keptReal[8], r9 = keptReal[9];
    std::uint8_t* at = noAccess.base;
    std::uintptr_t fault = 0;
    EXPECT_FALSE(Platform::RunGuarded(ClobberAndFault, &at, fault));
    const std::uint64_t ints[] = {a, b, c, d, e, f, g};
    const double reals[] = {r0, r1, r2, r3, r4, r5, r6, r7, r8, r9};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(ints[i], seed * (i + 3)) << "integer " << i;
    }
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(reals[i], realSeed * static_cast<double>(i + 2)) << "real " << i;
    }

    // The same from a caller that holds a value in every one of those registers, and nothing
    // anywhere else: the compiled caller above keeps some of its values on the stack instead.
    for (const SpoilingRoutine& r : SpoilingRoutines) {
        SCOPED_TRACE(r.name);
        fault = 0;
        ExpectEveryKeptRegisterSurvived(KeptRegistersLostAcrossGuardedCall(
            reinterpret_cast<const void*>(&Platform::RunGuarded), r.routine, at, &fault));
        EXPECT_EQ(fault, reinterpret_cast<std::uintptr_t>(at)) << "the routine faulted";
    }
    Platform::RemoveFaultGuard();
}

// A fault in the middle of a backward string copy leaves the direction flag set; the next copy
// of the caller's, a forward string move, would then run backwards from its first byte over the
// memory before its destination.
TEST(FaultGuard, AFaultWithTheDirectionFlagSetLeavesItClearForTheNextCopy) {
    Platform::InstallFaultGuard();
    TestPages noAccess(WinPageNoAccess);
    for (const SpoilingRoutine& r : SpoilingRoutines) {
        SCOPED_TRACE(r.name);
        std::uintptr_t fault = 0;
        EXPECT_FALSE(Platform::RunGuarded(r.routine, noAccess.base, fault));
        const std::uint8_t from[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        struct {
            std::uint8_t before[16];
            std::uint8_t to[16];
        } area{};
        CopyWithStringMove(area.to, from, sizeof from);
        EXPECT_EQ(std::memcmp(area.to, from, sizeof from), 0) << "the copy ran forwards";
        const std::uint8_t untouched[16] = {};
        EXPECT_EQ(std::memcmp(area.before, untouched, sizeof untouched), 0)
            << "nothing before the destination was written";
    }
    Platform::RemoveFaultGuard();
}

// The guarded call's own resume, apart from RunGuarded: RunGuarded keeps some of those registers
// on its own stack as well, which would hide a resume that restores them wrong. Here a handler of
// the test's resumes the faulted routine the way the guard's does.
struct DirectResume {
    std::uintptr_t stack = 0; // what the guarded call stores before it calls the routine
    std::uintptr_t page = 0;
    int resumes = 0;
};
DirectResume Direct;

long __stdcall ResumeTheGuardedCall(WinExceptionPointers* pointers) {
    const WinExceptionRecord& record = *pointers->record;
    if (record.code != WinExceptionAccessViolation || record.parameterCount < 2 ||
        record.information[1] - Direct.page >= Page || Direct.stack == 0) {
        return WinExceptionContinueSearch;
    }
    ++Direct.resumes;
    auto* const context = static_cast<std::uint8_t*>(pointers->context);
    const auto resume = reinterpret_cast<std::uintptr_t>(HeliCrewGuardedCallResume);
    std::memcpy(context + WinContextRsp, &Direct.stack, sizeof Direct.stack);
    std::memcpy(context + WinContextRip, &resume, sizeof resume);
    return WinExceptionContinueExecution;
}

TEST(FaultGuard, TheGuardedCallsResumeRestoresEveryKeptRegister) {
    TestPages noAccess(WinPageNoAccess);
    Direct = DirectResume{0, reinterpret_cast<std::uintptr_t>(noAccess.base), 0};
    void* const handler = AddVectoredExceptionHandler(1, ResumeTheGuardedCall);
    ExpectEveryKeptRegisterSurvived(
        KeptRegistersLostAcrossGuardedCall(reinterpret_cast<const void*>(&HeliCrewGuardedCall),
                                           OverwriteKeptRegistersAndRead, noAccess.base, &Direct.stack));
    RemoveVectoredExceptionHandler(handler);
    EXPECT_EQ(Direct.resumes, 1) << "the routine faulted and was resumed once";
}

// A host handler, as games install them: it takes what it knows (its own exception, and access
// violations on a page it watches, which it makes readable again) and lets the rest pass.
struct HostHandlerState {
    std::uint8_t* watchedPage = nullptr;
    int accessViolations = 0;
    int ownExceptions = 0;
};
HostHandlerState Host;

long __stdcall HostHandler(WinExceptionPointers* pointers) {
    const WinExceptionRecord& record = *pointers->record;
    if (record.code == HostsOwnException) {
        ++Host.ownExceptions;
        return WinExceptionContinueExecution;
    }
    if (record.code == WinExceptionAccessViolation && record.parameterCount >= 2 &&
        record.information[1] - reinterpret_cast<std::uintptr_t>(Host.watchedPage) < Page) {
        ++Host.accessViolations;
        std::uint32_t old = 0;
        VirtualProtect(Host.watchedPage, Page, WinPageReadWrite, &old);
        return WinExceptionContinueExecution;
    }
    return WinExceptionContinueSearch;
}

void WatchedPageNoAccess() {
    std::uint32_t old = 0;
    VirtualProtect(Host.watchedPage, Page, WinPageNoAccess, &old);
}

TEST(FaultGuard, TheHostsOwnHandlersStillSeeEverythingThatIsNotAGuardedFault) {
    TestPages watched(WinPageReadWrite);
    Host = HostHandlerState{watched.base};
    void* const handler = AddVectoredExceptionHandler(0, HostHandler);
    Platform::InstallFaultGuard();

    WatchedPageNoAccess();
    std::uint8_t* at = watched.base + 8;
    ReadByte(&at);
    EXPECT_EQ(Host.accessViolations, 1) << "an access violation outside a guarded routine";

    std::uintptr_t fault = 0;
    EXPECT_TRUE(Platform::RunGuarded([](void*) { RaiseException(HostsOwnException, 0, 0, nullptr); }, nullptr,
                                     fault));
    EXPECT_EQ(Host.ownExceptions, 1) << "another exception inside a guarded routine";

    WatchedPageNoAccess();
    EXPECT_TRUE(Platform::RunGuarded(
        [](void*) {
            std::uint8_t* page = Host.watchedPage;
            std::thread other([page]() mutable { ReadByte(&page); });
            other.join();
        },
        nullptr, fault));
    EXPECT_EQ(Host.accessViolations, 2) << "another thread's fault while a guarded routine runs";

    Platform::RemoveFaultGuard();
    WatchedPageNoAccess();
    EXPECT_TRUE(Platform::RunGuarded(ReadByte, &at, fault)) << "the host's handler let the read complete";
    EXPECT_EQ(Host.accessViolations, 3) << "a fault inside a guarded routine once the guard is removed";

    RemoveVectoredExceptionHandler(handler);
}

void Throw(void*) {
    throw 7;
}

// An exception that no handler on the way continues from, as a script's crash.
constexpr std::uint32_t ScriptsCrash = 0xE0484332;

void RunGuardedAndRaise(void*) {
    std::uintptr_t fault = 0;
    Platform::RunGuarded([](void*) { RaiseException(ScriptsCrash, 0, 0, nullptr); }, nullptr, fault);
}

// An exception that leaves a guarded routine and is caught above the guarded call ends the
// call as surely as a return: afterwards a fault on the thread belongs to the host again (a
// guard that still took it would resume it into a frame that no longer exists), and inside an
// outer guarded routine a fault ends the outer call.
TEST(FaultGuard, NothingOfTheGuardOutlivesAnExceptionThatLeavesItsRoutine) {
    TestPages watched(WinPageReadWrite);
    TestPages noAccess(WinPageNoAccess);
    Host = HostHandlerState{watched.base};
    void* const handler = AddVectoredExceptionHandler(0, HostHandler);
    Platform::InstallFaultGuard();
    const struct {
        const char* name;
        bool (*leave)();
    } cases[] = {
        {"a C++ exception, caught above the guarded call",
         [] {
             try {
                 std::uintptr_t fault = 0;
                 Platform::RunGuarded(Throw, nullptr, fault);
             } catch (int) {
                 return true;
             }
             return false;
         }},
        {"another exception, caught by a frame handler of the host's above the guarded call",
         [] { return HostCatchesAnyException(RunGuardedAndRaise, nullptr) == 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host.accessViolations = 0;
        EXPECT_TRUE(c.leave()) << "the exception was caught";
        WatchedPageNoAccess();
        std::uint8_t* at = watched.base + 8;
        ReadByte(&at);
        EXPECT_EQ(Host.accessViolations, 1) << "the host's handler completed its read";
    }

    std::uint8_t* at = noAccess.base;
    std::uintptr_t fault = 0;
    EXPECT_FALSE(Platform::RunGuarded(
        [](void* context) {
            try {
                std::uintptr_t inner = 0;
                Platform::RunGuarded(Throw, nullptr, inner);
            } catch (int) {
            }
            ReadByte(context);
        },
        &at, fault));
    EXPECT_EQ(fault, reinterpret_cast<std::uintptr_t>(noAccess.base)) << "the outer routine's fault";
    Platform::RemoveFaultGuard();
    RemoveVectoredExceptionHandler(handler);
}

// A host handler that only looks, as a crash reporter does: it counts the faults on one page
// and passes them on.
struct LookingHostState {
    std::uintptr_t page = 0;
    int faults = 0;
};
LookingHostState Looker;

long __stdcall CountFaultsOnThePage(WinExceptionPointers* pointers) {
    const WinExceptionRecord& record = *pointers->record;
    if (record.code == WinExceptionAccessViolation && record.parameterCount >= 2 &&
        record.information[1] - Looker.page < Page) {
        ++Looker.faults;
    }
    return WinExceptionContinueSearch;
}

struct HostCall {
    std::uint8_t* at;
    std::int32_t lock;
    int answer;
};

// Host code called under the guard meets its fault as it would without the guard: the host's
// vectored handlers see it, and its own frame handlers may handle it. Only when none does, the
// guard ends the call, and the host's code between is unwound, its lock released. A fault of
// the plugin's own read no host handler sees.
TEST(FaultGuard, AFaultOfHostCodeUnderTheGuardGoesToTheHostFirst) {
    TestPages noAccess(WinPageNoAccess);
    Looker = LookingHostState{reinterpret_cast<std::uintptr_t>(noAccess.base), 0};
    void* const looker = AddVectoredExceptionHandler(1, CountFaultsOnThePage);
    Platform::InstallFaultGuard();
    EXPECT_EQ(HostAnswersAfterItsOwnFault(noAccess.base), 7) << "the host routine alone";
    const struct {
        const char* name;
        void (*routine)(void*);
        bool returned;
        int answer;
        int faultsTheHostSaw;
    } cases[] = {
        {"a host routine that handles its own fault",
         [](void* call) {
             HostCall& c = *static_cast<HostCall*>(call);
             c.answer = HostAnswersAfterItsOwnFault(c.at);
         },
         true, 7, 1},
        {"a host routine whose fault nobody handles",
         [](void* call) {
             HostCall& c = *static_cast<HostCall*>(call);
             c.answer = HostReadsHoldingALock(c.at, &c.lock);
         },
         false, -1, 1},
        {"the plugin's own read",
         [](void* call) {
             HostCall& c = *static_cast<HostCall*>(call);
             c.answer = *static_cast<volatile std::uint8_t*>(c.at);
         },
         false, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Looker.faults = 0;
        HostCall call{noAccess.base, 0, -1};
        std::uintptr_t fault = 0;
        EXPECT_EQ(Platform::RunGuarded(c.routine, &call, fault), c.returned);
        EXPECT_EQ(call.answer, c.answer);
        EXPECT_EQ(Looker.faults, c.faultsTheHostSaw) << "faults the host's vectored handler saw";
        EXPECT_EQ(call.lock, 0) << "the host routine's lock is released";
        EXPECT_EQ(fault, c.returned ? 0 : reinterpret_cast<std::uintptr_t>(noAccess.base));
    }
    Platform::RemoveFaultGuard();
    RemoveVectoredExceptionHandler(looker);
}

// The system raises STATUS_IN_PAGE_ERROR for a mapped page it cannot read in (its file on a
// drive that is gone, a disk error). Wine raises none that a test could bring about, so a
// handler ahead of the guard turns the access violation of a no-access page into the in-page
// error that the system raises in its place, with the same address.
std::uintptr_t PageNotReadIn = 0;

long __stdcall AnInPageErrorInstead(WinExceptionPointers* pointers) {
    WinExceptionRecord& record = *pointers->record;
    if (record.code == WinExceptionAccessViolation && record.parameterCount >= 2 &&
        record.information[1] - PageNotReadIn < Page) {
        record.code = WinExceptionInPageError;
        record.parameterCount = 3;
        record.information[2] = WinStatusDeviceDataError;
    }
    return WinExceptionContinueSearch;
}

TEST(FaultGuard, AnInPageErrorEndsTheGuardedCallLikeAnAccessViolation) {
    TestPages notReadIn(WinPageNoAccess);
    PageNotReadIn = reinterpret_cast<std::uintptr_t>(notReadIn.base);
    Platform::InstallFaultGuard();
    void* const system = AddVectoredExceptionHandler(1, AnInPageErrorInstead);
    const struct {
        const char* name;
        void (*routine)(void*);
    } cases[] = {
        {"the plugin's own read", ReadByte},
        {"a host routine's read",
         [](void* context) {
             std::int32_t lock = 0;
             HostReadsHoldingALock(*static_cast<std::uint8_t* const*>(context), &lock);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t* at = notReadIn.base + 40;
        std::uintptr_t fault = 0;
        EXPECT_FALSE(Platform::RunGuarded(c.routine, &at, fault));
        EXPECT_EQ(fault, reinterpret_cast<std::uintptr_t>(at));
    }
    RemoveVectoredExceptionHandler(system);
    Platform::RemoveFaultGuard();
}

} // namespace
