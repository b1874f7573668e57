// Differential fuzzing of the pattern scanner: every search path with every prefetch choice, for
// one pattern and for a pass of several (the filter), Find over a memory map of readable and
// unreadable regions, one pass for several patterns, and Find over real pages of which some were
// made no-access behind the memory map's back must give the answer of the plainest correct
// search over what could be read.
//
// Input: [length-1][plant offset: 2][region sizes and access: 4 x 2][pattern bytes: length]
// [mask bytes: length][memory...]. A mask byte whose low two bits are 0 makes a wildcard. Bit 0
// of a region's access byte makes it readable; its bit 1 says whether the page of the same
// number, of four pages tiled with the memory, is revoked.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_target.h"
#include "platform/platform.h"
#include "probes/code_patterns.h"
#include "reference_find.h"
#include "scanner/pattern_scanner.h"
#include "sim_pages.h"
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

constexpr std::size_t TiledPages = 4;

std::uint8_t* Tiles() {
    static std::uint8_t* const tiles = SimAllocatePages(TiledPages);
    return tiles;
}

// For the pattern and the four real ones: what one pass answers against the reference over
// every run of pages that were not revoked. The map calls all of them readable.
void CheckRevokedPages(const std::vector<std::uint8_t>& memory, const std::uint8_t* accessBytes,
                       const BytePattern& pattern) {
    std::uint8_t* const tiles = Tiles();
    Check(tiles != nullptr);
    SimProtectPages(tiles, TiledPages, SimPageAccess::ReadWrite);
    for (std::size_t i = 0; i < TiledPages * SimPageSize; ++i) {
        tiles[i] = memory[i % memory.size()];
    }
    bool revoked[TiledPages];
    for (std::size_t page = 0; page < TiledPages; ++page) {
        revoked[page] = ((accessBytes[2 * page] >> 1) & 1) != 0;
    }
    SimPlatform::Reset();
    SimPlatform::SetHostImage(tiles, static_cast<std::uint32_t>(TiledPages * SimPageSize));
    SimPlatform::AddRegion(tiles, TiledPages * SimPageSize, true, false);
    const BytePattern* patterns[] = {&pattern, &ResolverPattern, &RappelPermissionPattern.pattern,
                                     &WeaponBlockPattern.pattern, &WeaponInfoTablePattern.pattern};
    constexpr std::size_t Count = sizeof patterns / sizeof patterns[0];
    const std::uint8_t* expected[Count] = {};
    for (std::size_t i = 0; i < Count; ++i) {
        for (std::size_t run = 0; run < TiledPages && expected[i] == nullptr;) {
            std::size_t end = run;
            while (end < TiledPages && !revoked[end]) {
                ++end;
            }
            if (end > run) {
                expected[i] =
                    ReferenceFind(tiles + run * SimPageSize, tiles + end * SimPageSize, *patterns[i]);
            }
            run = end + 1;
        }
    }
    for (std::size_t page = 0; page < TiledPages; ++page) {
        if (revoked[page]) {
            SimProtectPages(tiles + page * SimPageSize, 1, SimPageAccess::None);
        }
    }
    const std::uint8_t* matches[Count];
    PatternScanner::FindEach(patterns, matches, Count);
    // A pattern of wildcards only reads nothing: the map alone answers it, revoked or not.
    const bool reads = std::strchr(pattern.mask, 'x') != nullptr;
    for (std::size_t i = reads ? 0 : 1; i < Count; ++i) {
        Check(matches[i] == expected[i]);
    }
    Check(!reads || PatternScanner::Find(pattern) == expected[0]);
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
    const BytePattern* pass[] = {&pattern, &ResolverPattern, &RappelPermissionPattern.pattern,
                                 &WeaponBlockPattern.pattern, &WeaponInfoTablePattern.pattern};
    constexpr std::size_t PassCount = sizeof pass / sizeof pass[0];
    const std::uint8_t* inPass[PassCount] = {expected};
    for (std::size_t i = 1; i < PassCount; ++i) {
        inPass[i] = ReferenceFind(begin, end, *pass[i]);
    }
    for (const auto path : {PatternScanner::ScanPath::Portable, PatternScanner::ScanPath::Sse2,
                            PatternScanner::ScanPath::Avx2, PatternScanner::ScanPath::Avx512}) {
        for (const auto prefetch : {PatternScanner::Prefetch::PerLine, PatternScanner::Prefetch::PerPage,
                                    PatternScanner::Prefetch::None}) {
            Check(PatternScanner::FindInSpanWith({path, prefetch}, begin, end, pattern) == expected);
            const std::uint8_t* matches[PassCount];
            PatternScanner::FindEachInSpanWith({path, prefetch}, begin, end, pass, matches, PassCount);
            for (std::size_t i = 0; i < PassCount; ++i) {
                Check(matches[i] == inPass[i]);
            }
        }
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
    const std::uint8_t* const inRegions = ReferenceFindInRegions(memory, regions, pattern);
    Check(PatternScanner::Find(pattern) == inRegions);
    const BytePattern* both[] = {&ResolverPattern, &pattern};
    const std::uint8_t* matches[2];
    PatternScanner::FindEach(both, matches, 2);
    Check(matches[0] == ReferenceFindInRegions(memory, regions, ResolverPattern) && matches[1] == inRegions);

    static const bool guarded = (Platform::InstallFaultGuard(), true);
    if (guarded && !memory.empty()) {
        CheckRevokedPages(memory, data + 3, pattern);
    }
    return 0;
}
