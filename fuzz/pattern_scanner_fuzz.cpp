// Differential fuzzing of the pattern scanner: every search path, and Find over a memory map
// of readable and unreadable regions, must give the answer of the plainest correct search.
//
// Input: [length-1][plant offset: 2][region sizes and access: 4 x 2][pattern bytes: length]
// [mask bytes: length][memory...]. A mask byte whose low two bits are 0 makes a wildcard.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_target.h"
#include "probes/byte_pattern.h"
#include "probes/pattern_scanner.h"
#include "reference_find.h"
#include "sim_platform.h"

namespace {

constexpr std::size_t MaxPatternLength = 32;
constexpr std::size_t RegionCount = 4;

struct Region {
    std::size_t size;
    bool readable;
};

// The lowest match inside any run of consecutive readable regions. An empty region is no
// region at all: it neither starts nor ends a run.
const std::uint8_t* ReferenceFindInRegions(const std::vector<std::uint8_t>& memory,
                                           const Region (&regions)[RegionCount], const BytePattern& pattern) {
    std::size_t offset = 0;
    std::size_t runStart = 0;
    bool inRun = false;
    for (const Region& region : regions) {
        if (region.size == 0) {
            continue;
        }
        if (region.readable && !inRun) {
            runStart = offset;
            inRun = true;
        }
        if (!region.readable && inRun) {
            if (const std::uint8_t* match =
                    ReferenceFind(memory.data() + runStart, memory.data() + offset, pattern)) {
                return match;
            }
            inRun = false;
        }
        offset += region.size;
    }
    return inRun ? ReferenceFind(memory.data() + runStart, memory.data() + offset, pattern) : nullptr;
}

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t Header = 1 + 2 + 2 * RegionCount;
    if (size < Header) {
        return 0;
    }
    const std::size_t length = 1 + data[0] % MaxPatternLength;
    if (size < Header + 2 * length) {
        return 0;
    }
    std::uint8_t bytes[MaxPatternLength];
    char mask[MaxPatternLength + 1] = {};
    for (std::size_t i = 0; i < length; ++i) {
        const bool wildcard = (data[Header + length + i] & 3) == 0;
        mask[i] = wildcard ? '?' : 'x';
        bytes[i] = wildcard ? 0 : data[Header + i];
    }
    const BytePattern pattern{mask, bytes};

    // Exactly as large as the memory part, so that the sanitizer sees a read past its end.
    std::vector<std::uint8_t> memory(data + Header + 2 * length, data + size);
    if (!memory.empty()) {
        const std::size_t plant = (std::size_t{data[1]} << 8 | data[2]) % memory.size();
        for (std::size_t i = 0; i < length && plant + i < memory.size(); ++i) {
            memory[plant + i] = mask[i] == '?' ? memory[plant + i] : bytes[i];
        }
    }
    const std::uint8_t* begin = memory.data();
    const std::uint8_t* end = begin + memory.size();

    const std::uint8_t* expected = ReferenceFind(begin, end, pattern);
    Check(PatternScanner::FindInSpan(begin, end, pattern) == expected);
    for (const auto path : {PatternScanner::ScanPath::Portable, PatternScanner::ScanPath::Sse2,
                            PatternScanner::ScanPath::Avx2}) {
        Check(PatternScanner::FindInSpanWith(path, begin, end, pattern) == expected);
    }

    // The same memory cut into four regions, the last one taking what is left.
    Region regions[RegionCount];
    std::size_t left = memory.size();
    for (std::size_t i = 0; i < RegionCount; ++i) {
        const std::uint8_t code = data[3 + 2 * i];
        regions[i].size =
            i + 1 == RegionCount ? left : std::min<std::size_t>(left, data[4 + 2 * i] * std::size_t{3});
        regions[i].readable = (code & 1) != 0;
        left -= regions[i].size;
    }
    SimPlatform::Reset();
    SimPlatform::SetHostImage(begin, static_cast<std::uint32_t>(memory.size()));
    std::size_t offset = 0;
    for (const Region& region : regions) {
        if (region.size > 0) {
            SimPlatform::AddRegion(begin + offset, region.size, region.readable, false);
        }
        offset += region.size;
    }
    Check(PatternScanner::Find(pattern) == ReferenceFindInRegions(memory, regions, pattern));
    return 0;
}
