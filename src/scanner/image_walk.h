// The walk over the host image: its readable spans, as the memory map reports them, each
// searched in chunks under the fault guard; a fault skips the memory it showed to be unreadable
// now, and the search goes on after it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scanner/pattern_scanner.h"
#include "scanner/scan_pass.h"

namespace ImageWalk {

// Records, for every open pattern of the pass, its lowest match in what could be read of the
// image: one whose every byte, wildcards included, was read under the guard. The image range is
// asked for once; an empty range finds nothing. What the tuning leaves Measured each chunk takes
// from the measurement (loop_measure.h); where it leaves both, while the loop is not measured
// yet, each chunk is one of its trials.
void SearchImage(PatternScanner::ScanTuning tuning, ScanPass& pass);

// Where a pattern of `length` wildcards matches: the first start of the first readable span it
// fits in, whatever the bytes there, so nothing is read. Null when none fits.
const std::uint8_t* FirstFit(std::size_t length);

} // namespace ImageWalk
