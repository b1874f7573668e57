// Slices of the code image (nothing found) searched again and again, so that they stay in the
// second-level cache (256 KiB) or the third (1 MiB): the pattern's Find as the plugin runs it
// (guarded, the slice declared as the host image), the same search unguarded, and memchr,
// interleaved; then Hyperscan beside memchr on its own, since a method run right after it came out
// a fifth slower at 1 MiB, whichever it was. Each figure is the median over the repetitions of
// the mean of many calls, each batch of calls after one untimed call.
#include <cstdio>
#include <cstring>
#include <functional>

#include "hyperscan_beside.h"
#include "scanner/pattern_scanner.h"
#include "sections.h"
#include "timing.h"

namespace {

// The best public SIMD signature scanner, measured outside this project on an AMD EPYC of the
// Zen 2 generation, over 1 MiB and 256 KiB slices of code with nothing found.
constexpr double PublicScannerLow = 45.0;
constexpr double PublicScannerHigh = 52.0;

using InCacheMethods = std::vector<std::function<const void*()>>;

std::vector<double> InCacheRates(const InCacheMethods& methods, std::size_t slice, int repetitions) {
    const int calls = static_cast<int>((std::size_t{64} << 20) / slice);
    std::vector<std::vector<double>> seconds(methods.size());
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        for (std::size_t i = 0; i < methods.size(); ++i) {
            const std::size_t m = (i + static_cast<std::size_t>(repetition)) % methods.size();
            Sink = reinterpret_cast<std::uintptr_t>(methods[m]());
            seconds[m].push_back(Time([&] {
                                     for (int call = 0; call < calls; ++call) {
                                         Sink = reinterpret_cast<std::uintptr_t>(methods[m]());
                                     }
                                 }) /
                                 calls);
        }
    }
    std::vector<double> rates;
    for (const std::vector<double>& each : seconds) {
        rates.push_back(static_cast<double>(slice) / Median(each) / 1e9);
    }
    return rates;
}

} // namespace

void MeasureInCache(const DataSet& set, int repetitions) {
    std::printf(
        "\nIn cache: slices of the code image, nothing found, GB/s, medians; the best public SIMD signature\n"
        "scanner, measured outside this project on a Zen 2 over such slices: %.0f to %.0f GB/s\n",
        PublicScannerLow, PublicScannerHigh);
    std::printf("%-10s %-18s %7s %10s %7s %12s %10s %7s\n", "slice", "pattern", "Find", "unguarded", "memchr",
                "Find/public", "Hyperscan", "memchr");
    for (const std::size_t slice : {std::size_t{256} << 10, std::size_t{1} << 20}) {
        const std::uint8_t* const begin = set.bytes + set.size / 2;
        for (std::size_t which = 0; which < PatternCount; ++which) {
            const BytePattern& pattern = *Patterns[which].pattern;
            DeclareHostImage(begin, slice);
            const auto memchrSlice = [&] { return std::memchr(begin, set.absentByte, slice); };
            const std::vector<double> ours = InCacheRates(
                {[&] { return PatternScanner::Find(pattern); },
                 [&] { return PatternScanner::FindInSpan(begin, begin + slice, pattern); }, memchrSlice},
                slice, repetitions);
            const std::vector<double> theirs =
                HaveHyperscan
                    ? InCacheRates({[&] { return HyperscanFind(which, begin, slice); }, memchrSlice}, slice,
                                   repetitions)
                    : std::vector<double>{0, 0};
            std::printf("%-10s %-18s %7.2f %10.2f %7.2f %6.2f-%.2fx %10s %7s\n",
                        slice == (std::size_t{256} << 10) ? "256 KiB" : "1 MiB", Patterns[which].name,
                        ours[0], ours[1], ours[2], ours[0] / PublicScannerHigh, ours[0] / PublicScannerLow,
                        HyperscanFigure(theirs[0]).c_str(), HyperscanFigure(theirs[1]).c_str());
        }
    }
}
