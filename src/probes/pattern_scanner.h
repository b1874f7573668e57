// Finds a BytePattern in the host's main executable image.
#pragma once

#include <cstdint>

#include "probes/byte_pattern.h"

namespace PatternScanner {

// The lowest address in the host image at which the pattern matches, or null. The image
// range is asked for afresh at every call; pages that cannot be read are skipped, and
// readable regions that touch form one span, so a match may cross a region boundary.
// Nothing is read outside the image or outside a readable region; nothing is allocated.
const std::uint8_t* Find(const BytePattern& pattern);

// The lowest p in [begin, end - length] at which the pattern matches, or null; a pattern
// longer than the span, or an empty mask, is never found. Reads only bytes in [begin, end).
const std::uint8_t* FindInSpan(const std::uint8_t* begin, const std::uint8_t* end, const BytePattern& pattern);

} // namespace PatternScanner
