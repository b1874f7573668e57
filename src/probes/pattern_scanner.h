// Finds BytePatterns in the host's main executable image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "probes/byte_pattern.h"

namespace PatternScanner {

// The lowest address in the host image at which the pattern matches, or null. The image
// range is asked for afresh at every call; pages that cannot be read are skipped, and
// readable regions that touch form one span, so a match may cross a region boundary.
// Every read is guarded: a page that becomes unreadable while it is searched (another thread
// changed its protection after the memory map was asked) ends the search of that page and of
// the unreadable region around it, and the search goes on after it, so the answer is the lowest
// match in what could be read. Nothing is read outside the image; nothing is allocated. An
// empty image range (the platform's query failed) finds nothing.
const std::uint8_t* Find(const BytePattern& pattern);

// The most patterns that one pass reads for; FindEach makes one pass per group of this many.
inline constexpr std::size_t MaxPatternsPerPass = 4;

// For each of the `count` patterns, the answer Find would give, written to matches[i]; all of
// them read for in one pass over the image (one per MaxPatternsPerPass patterns). A null
// pattern, a null or empty mask or null bytes find nothing.
void FindEach(const BytePattern* const* patterns, const std::uint8_t** matches, std::size_t count);

// The lowest p in [begin, end - length] at which the pattern matches, or null; a pattern
// longer than the span, or an empty mask, is never found. Reads only bytes in [begin, end),
// unguarded. A pattern of wildcards only matches at begin. Null pointers, a null mask or bytes,
// or end below begin find nothing.
const std::uint8_t* FindInSpan(const std::uint8_t* begin, const std::uint8_t* end,
                               const BytePattern& pattern);

// The search loops the scanner chooses between, once, by what the processor offers. All give
// the same answers; they differ only in speed.
enum class ScanPath {
    Portable, // one start at a time, no vector instructions
    Sse2,     // 64 starts per step; every x86-64 processor has it
    Avx2,     // 128 starts per step, where the processor has AVX2
};

// How the vector loops ask for memory ahead of what they read. The hardware prefetchers do
// not cross a 4 KiB page; processors differ in whether a request per 64-byte line, one per
// page, or none at all keeps a core reading at full speed.
enum class Prefetch {
    PerLine, // every line, a few KiB ahead
    PerPage, // the first line of each page, a few KiB ahead
    None,
};

struct ScanTuning {
    ScanPath path;
    Prefetch prefetch;
};

// Whether this processor can run the path (Portable and Sse2 always).
bool IsScanPathAvailable(ScanPath path);
// The path and the prefetch the scanner uses, chosen once from cpuid: the widest path the
// processor runs, and the prefetch by its vendor and family (one per page on AMD's Zen cores
// and Hygon's, one per line on every other processor).
ScanPath ChosenScanPath();
Prefetch ChosenPrefetch();
// The prefetch for a processor by its cpuid vendor text (leaf 0, as "AuthenticAMD") and family
// (leaf 1, the extended family added to a base family of 0xF): PerPage for AMD from family 0x17
// and for Hygon, PerLine for every other processor. A null vendor is one not known.
Prefetch PrefetchFor(const char* vendor, unsigned int family);
// FindInSpan through the given path (with the chosen prefetch) or tuning; a path the processor
// cannot run falls back to Portable.
const std::uint8_t* FindInSpanWith(ScanPath path, const std::uint8_t* begin, const std::uint8_t* end,
                                   const BytePattern& pattern);
const std::uint8_t* FindInSpanWith(ScanTuning tuning, const std::uint8_t* begin, const std::uint8_t* end,
                                   const BytePattern& pattern);

} // namespace PatternScanner
