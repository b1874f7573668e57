// Which loops the processor runs, the widest of its paths, and for a pass through a path, the
// loop for how many of its patterns are still open.
#include "scanner/processor_features.h"
#include "scanner/scan_loops.h"

namespace {

using PatternScanner::Prefetch;
using PatternScanner::ScanPath;

ScanPath WidestPath() {
    if (ProcessorRunsAvx512Loops()) {
        return ScanPath::Avx512;
    }
    return ProcessorRunsAvx2Loops() ? ScanPath::Avx2 : ScanPath::Sse2;
}

// The paths from the narrowest; each processor that runs one runs those before it. Measured
// stands for one of them, so every processor runs it.
int Width(ScanPath path) {
    switch (path) {
    case ScanPath::Portable:
    case ScanPath::Measured:
        return 0;
    case ScanPath::Sse2:
        return 1;
    case ScanPath::Avx2:
        return 2;
    case ScanPath::Avx512:
        return 3;
    }
    return 0;
}

} // namespace

namespace PatternScanner {

bool IsScanPathAvailable(ScanPath path) {
    return Width(path) <= Width(WidestScanPath());
}

ScanPath WidestScanPath() {
    static const ScanPath widest = WidestPath();
    return widest;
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
    if (LoopOf(pass) == ScanLoop::SeveralPatterns) {
        if (path == ScanPath::Avx512) {
            FindEachAvx512(range, pass, prefetch);
            return;
        }
        if (path == ScanPath::Avx2) {
            FindEachAvx2(range, pass, prefetch);
            return;
        }
    }
    for (std::uint32_t open = pass.open; open != 0; open &= open - 1) {
        const auto i = static_cast<std::size_t>(__builtin_ctz(open));
        const PassPattern& pattern = pass.patterns[i];
        const std::uint8_t* const match = path == ScanPath::Avx512 ? FindAvx512(range, pattern, prefetch)
                                          : path == ScanPath::Avx2 ? FindAvx2(range, pattern, prefetch)
                                                                   : FindSse2(range, pattern, prefetch);
        if (match != nullptr) {
            RecordMatch(pass, i, match);
        }
    }
}

} // namespace ScanLoops
