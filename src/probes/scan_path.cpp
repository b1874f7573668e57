// Which loop runs: the widest path the processor offers, and for a pass, the loop for how many
// of its patterns are still open.
#include "probes/scan_loops.h"

namespace {

using PatternScanner::Prefetch;
using PatternScanner::ScanPath;

// From cpuid, and whether the system saves the upper halves of the vector registers, without
// which an AVX2 instruction faults: the compiler's runtime asks both.
bool CpuHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

} // namespace

namespace PatternScanner {

bool IsScanPathAvailable(ScanPath path) {
    return path != ScanPath::Avx2 || ChosenScanPath() == ScanPath::Avx2;
}

ScanPath ChosenScanPath() {
    static const ScanPath chosen = CpuHasAvx2() ? ScanPath::Avx2 : ScanPath::Sse2;
    return chosen;
}

} // namespace PatternScanner

namespace ScanLoops {

void ScanRangeWith(ScanPath path, Prefetch prefetch, const ScanRange& range, ScanPass& pass) {
    if (pass.open == 0) {
        return;
    }
    if (path == ScanPath::Portable) {
        FindEachPortable(range, pass);
        return;
    }
    if (path == ScanPath::Avx2 && LoopOf(pass) == ScanLoop::SeveralPatterns) {
        FindEachAvx2(range, pass, prefetch);
        return;
    }
    for (std::uint32_t open = pass.open; open != 0; open &= open - 1) {
        const auto i = static_cast<std::size_t>(__builtin_ctz(open));
        const PassPattern& pattern = pass.patterns[i];
        const std::uint8_t* const match =
            path == ScanPath::Avx2 ? FindAvx2(range, pattern, prefetch) : FindSse2(range, pattern, prefetch);
        if (match != nullptr) {
            RecordMatch(pass, i, match);
        }
    }
}

} // namespace ScanLoops
