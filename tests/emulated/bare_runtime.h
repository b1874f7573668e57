// What the checks of the wide loops have on the emulated machine, where nothing but boot.S runs
// before them: output on the emulator's debug port, the end of the run, and the guarded pages.
#pragma once

#include <cstddef>
#include <cstdint>

namespace BareRuntime {

// The sixteen pages from 16 MiB + 4 KiB on, between two absent pages (boot.S): a read before
// or past them faults, and a fault ends the run as a failure.
inline std::uint8_t* const GuardedRegion = reinterpret_cast<std::uint8_t*>(0x1001000);
inline constexpr std::size_t GuardedSize = 16 * 4096;

// Writes the text, or the number in decimal, to the emulator's output.
void Print(const char* text);
void PrintNumber(std::uint64_t value);

} // namespace BareRuntime

extern "C" {
// Run by boot.S; the number of failed checks. Defined by the checks.
int RunChecks();
// Called by boot.S when the checks end: reports whether they passed and ends the run.
[[noreturn]] void PowerOff(int failures);
// Called by boot.S for a processor exception: reports it and ends the run as a failure.
[[noreturn]] void Fault(unsigned vector, const std::uint64_t* frame);
}
