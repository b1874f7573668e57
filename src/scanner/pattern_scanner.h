// Finds BytePatterns in the host's main executable image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scanner/byte_pattern.h"

namespace PatternScanner {

// The lowest address in the host image at which the pattern matches, or null. The image
// range is asked for afresh at every call; pages that cannot be read are skipped, and
// readable regions that touch form one span, so a match may cross a region boundary.
// Every read is guarded: a page that becomes unreadable while it is searched (another thread
// changed its protection after the memory map was asked) ends the search of that page and of
// the unreadable region around it, and the search goes on after it, so the answer is the lowest
// match in what could be read: a match counts only when every byte it covers, its wildcards
// included, could be read, on every path. (A pattern of wildcards only is answered from the
// memory map alone, and nothing of it is read.) Nothing is read outside the image; nothing is
// allocated. An empty image range (the platform's query failed) finds nothing.
const std::uint8_t* Find(const BytePattern& pattern);

// The most patterns that one pass reads for: one bit each in the tables of the filter that reads
// for several at once. FindEach makes one pass per group of this many.
inline constexpr std::size_t MaxPatternsPerPass = 8;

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

// The search loops the scanner chooses between. All give the same answers; they differ only in
// speed.
enum class ScanPath {
    Portable, // one start at a time, no vector instructions
    Sse2,     // every x86-64 processor has it: 64 starts per step for each pattern
    Avx2,     // where the processor has it: 128 starts per step for one pattern, and a filter
              // that reads for several patterns at once, at the same cost for one or eight
    Avx512,   // where the processor has AVX-512 with byte instructions and byte permutes (VBMI):
              // both loops on 64-byte vectors, read only aligned
    Measured, // the path that the scanner measured fastest, of those worth trying on this
              // processor, for the loop that runs (one pattern or several: loop_measure.h); the
              // widest until it is measured
};

// How the vector loops ask for memory ahead of what they read. The hardware prefetchers do
// not cross a 4 KiB page; processors differ in whether a request per 64-byte line, one per
// page, or none at all keeps a core reading at full speed, and differ again between the
// one-pattern loop and the filter.
enum class Prefetch {
    PerLine, // every line, a page ahead
    PerPage, // the first line of each page, a page ahead
    None,
    Measured, // the prefetch that the scanner measured fastest with that path, for the loop
              // that runs; per line until it is measured
};

// A path and a prefetch: a loop. With both Measured, the scanner's own choice, which a search of
// the image measures while it is not known yet (its first chunks are trials of each loop worth
// trying); with one of them Measured, that one is the measured loop's (or the default), and
// nothing is measured.
struct ScanTuning {
    ScanPath path;
    Prefetch prefetch;
};

// Whether this processor can run the path (Portable, Sse2 and Measured always; one that runs a
// path runs every narrower one).
bool IsScanPathAvailable(ScanPath path);
// The widest path the processor runs, from cpuid (and whether the system keeps the wide
// registers), asked once: where the measured choice starts, and the widest the tests and the
// benchmark can ask for.
ScanPath WidestScanPath();

// FindInSpan through the given path (with the measured prefetch) or tuning, which measures
// nothing; a path the processor cannot run falls back to Portable.
const std::uint8_t* FindInSpanWith(ScanPath path, const std::uint8_t* begin, const std::uint8_t* end,
                                   const BytePattern& pattern);
const std::uint8_t* FindInSpanWith(ScanTuning tuning, const std::uint8_t* begin, const std::uint8_t* end,
                                   const BytePattern& pattern);
// FindEach over one span, unguarded, as FindInSpan does for one pattern: for each pattern its
// lowest match in [begin, end), through the tuning (a path the processor cannot run falls back
// to Portable). Bad patterns, and a bad span, find nothing.
void FindEachInSpanWith(ScanTuning tuning, const std::uint8_t* begin, const std::uint8_t* end,
                        const BytePattern* const* patterns, const std::uint8_t** matches, std::size_t count);
// FindEach through the tuning; FindEach itself takes the measured loop ({Measured, Measured}).
void FindEachWith(ScanTuning tuning, const BytePattern* const* patterns, const std::uint8_t** matches,
                  std::size_t count);

} // namespace PatternScanner
