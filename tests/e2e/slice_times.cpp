/*
 * Prints a timing summary from the slices recorded in ScriptFiber. Two slices are singled out by
 * the first trace entry of a command they issued, and the remaining ones are averaged, so the
 * report has to run while both the trace and the slices are still held.
 */
#include "slice_times.h"

#include <cstdio>

#include "script_fiber.h"
#include "trace_views.h"
#include "windows_api.h"

namespace {

// Slices are excluded by address, so both pointers must point into ScriptFiber.slices itself; a
// null one excludes nothing. With no slices left the mean is 0, which avoids dividing by zero.
double MeanMicrosecondsExcept(const ScriptSlice* first, const ScriptSlice* second, std::size_t& count) {
    double total = 0.0;
    count = 0;
    for (const ScriptSlice& slice : ScriptFiber.slices) {
        if (&slice != first && &slice != second) {
            total += slice.wallMicroseconds;
            ++count;
        }
    }
    return count == 0 ? 0.0 : total / static_cast<double>(count);
}

double HostImageMiB() {
    WinModuleInformation image{};
    K32GetModuleInformation(GetCurrentProcess(), GetModuleHandleA(nullptr), &image, sizeof image);
    return static_cast<double>(image.sizeOfImage) / (1024.0 * 1024.0);
}

} // namespace

void ReportSliceTimes() {
    const ScriptSlice* search = SliceHolding(FindCommandFrom(0, "DOES_VEHICLE_ALLOW_RAPPEL"));
    const ScriptSlice* weapons = SliceHolding(FindCommandFrom(0, "DOES_VEHICLE_HAVE_WEAPONS"));
    std::printf("\nWall time of the script's slices (QueryPerformanceCounter):\n");
    if (search != nullptr) {
        std::printf("  %8.2f ms  the rappel request: one pass over the %.1f MiB host image for all four code "
                    "patterns\n",
                    search->wallMicroseconds / 1000.0, HostImageMiB());
    }
    if (weapons != nullptr) {
        std::printf(
            "  %8.2f ms  the new pilot's set-up: the weapon-info table indexed and the weapon list read, "
            "nothing left to search\n",
            weapons->wallMicroseconds / 1000.0);
    }
    std::size_t count = 0;
    const double mean = MeanMicrosecondsExcept(search, weapons, count);
    std::printf("  %8.3f ms  an ordinary slice, on average over the other %zu\n", mean / 1000.0, count);
}
