// The first use of the probes, the wait of the first rappel request: every pattern unknown, all
// four near the end of the code image, one pass over it from a fresh plugin (the loop measured
// during it), against memchr over the same bytes; over the whole image and over its first 60 and
// 100 MB, as a game's image of that size; and, for comparison, four searches. The one pass and
// its memchr pass each follow a read of 128 MiB of other memory, so that neither finds the image
// in the processor's last-level cache: there, after a memchr pass over the same 60 MB, the pass
// read about a quarter faster than over 100 MB, where a game has not just read its own image.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "probes/code_pattern_cache.h"
#include "scanner/pattern_scanner.h"
#include "sections.h"
#include "test_seams.h"
#include "timing.h"

namespace {

// Larger than the last-level cache of the processors measured (32 MiB on the Zen 5 guest).
constexpr std::size_t OtherMemory = std::size_t{128} << 20;

void ReadOtherMemory() {
    static const std::vector<std::uint8_t> bytes(OtherMemory, 0x5A);
    Sink = reinterpret_cast<std::uintptr_t>(std::memchr(bytes.data(), 0xA5, bytes.size()));
}

struct Wait {
    double passes;
    double milliseconds;
};

// The first use over the set's first `size` bytes, the four planted near their end.
Wait FirstUseOver(const DataSet& whole, std::size_t size, int repetitions) {
    DataSet set = whole;
    set.size = size;
    const std::vector<std::vector<std::uint8_t>> saved = PlantFour(set);
    DeclareHostImage(set.bytes, set.size);
    std::vector<double> seconds;
    std::vector<double> memchrBeside;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        ResetProbeState();
        ReadOtherMemory();
        seconds.push_back(Time([] { Sink = reinterpret_cast<std::uintptr_t>(GetResolver()); }));
        ReadOtherMemory();
        memchrBeside.push_back(MemchrPass(set));
        if (ProbeCache.rappelFlagOffset == 0 || ProbeCache.weaponBlockOffset == 0 ||
            ProbeCache.weaponInfoTableAddress == nullptr || ProbeCache.resolver == nullptr) {
            std::printf("the first use did not find all four patterns\n");
            std::exit(1);
        }
    }
    UnplantFour(set, saved);
    return {1.0 / MedianSpeedRatio(seconds, memchrBeside), Median(seconds) * 1e3};
}

// Four searches of one pattern each, from a fresh plugin, in memchr passes.
double SeparateSearches(DataSet& set, int repetitions) {
    const std::vector<std::vector<std::uint8_t>> saved = PlantFour(set);
    DeclareHostImage(set.bytes, set.size);
    std::vector<double> seconds;
    std::vector<double> memchrBeside;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        const double before = MemchrPass(set);
        ResetProbeState();
        seconds.push_back(Time([] {
            for (const NamedPattern& named : Patterns) {
                Sink = reinterpret_cast<std::uintptr_t>(PatternScanner::Find(*named.pattern));
            }
        }));
        memchrBeside.push_back((before + MemchrPass(set)) / 2);
    }
    UnplantFour(set, saved);
    return 1.0 / MedianSpeedRatio(seconds, memchrBeside);
}

} // namespace

FirstUseFigures MeasureFirstUse(DataSet& set, int repetitions) {
    const double separate = SeparateSearches(set, repetitions);
    const Wait whole = FirstUseOver(set, set.size, repetitions);
    FirstUseFigures figures{whole.passes, {}};
    for (std::size_t i = 0; i < std::size(WaitImageSizes); ++i) {
        figures.waitMilliseconds[i] = WaitImageSizes[i] <= set.size
                                          ? FirstUseOver(set, WaitImageSizes[i], repetitions).milliseconds
                                          : 0;
    }
    std::printf("\nfirst use, four separate searches: %.2f memchr passes\n", separate);
    std::printf("first use, all four patterns: %.2f memchr passes, %.2f ms over the %.0f MB image\n",
                whole.passes, whole.milliseconds, static_cast<double>(set.size) / 1e6);
    for (std::size_t i = 0; i < std::size(WaitImageSizes); ++i) {
        std::printf("first use over the image's first %.0f MB: %.2f ms\n",
                    static_cast<double>(WaitImageSizes[i]) / 1e6, figures.waitMilliseconds[i]);
    }
    return figures;
}
