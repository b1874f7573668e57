// Slices of the code image (nothing found) searched again and again, so that they stay in the
// second-level cache (256 KiB) or the third (1 MiB): the pattern's Find as the plugin runs it
// (guarded, the slice declared as the host image), the same with the measured path and no
// prefetch, the same search unguarded, and memchr, interleaved; then Hyperscan beside memchr on
// its own, since a method run right after it came out a fifth slower at 1 MiB, whichever it was.
// Then slices of 256 KiB read from memory, each call a slice not read for the whole image before,
// with and without the prefetch: whether a short range should ask for memory ahead. Each figure
// is the median over the repetitions of the mean of many calls, each batch of calls after one
// untimed call.
#include <cstdio>
#include <cstring>
#include <functional>

#include "hyperscan_beside.h"
#include "scanner/pattern_scanner.h"
#include "sections.h"
#include "timing.h"

namespace {

using PatternScanner::Prefetch;
using PatternScanner::ScanPath;

// The best public SIMD signature scanner, measured outside this project on an AMD EPYC of the
// Zen 2 generation, over 1 MiB and 256 KiB slices of code with nothing found.
constexpr double PublicScannerLow = 45.0;
constexpr double PublicScannerHigh = 52.0;

constexpr std::size_t SmallSlice = std::size_t{256} << 10;

// A method searches the slice from the given start.
using SliceMethods = std::vector<std::function<const void*(const std::uint8_t*)>>;

// The rates of the methods over slices of `slice` bytes, each call's slice from `at` (given the
// call's number in the run).
std::vector<double> SliceRates(const SliceMethods& methods, std::size_t slice, int repetitions,
                               const std::function<const std::uint8_t*(std::size_t)>& at) {
    const int calls = static_cast<int>((std::size_t{64} << 20) / slice);
    std::vector<std::vector<double>> seconds(methods.size());
    std::size_t call = 0;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        for (std::size_t i = 0; i < methods.size(); ++i) {
            const std::size_t m = (i + static_cast<std::size_t>(repetition)) % methods.size();
            Sink = reinterpret_cast<std::uintptr_t>(methods[m](at(call++)));
            seconds[m].push_back(Time([&] {
                                     for (int c = 0; c < calls; ++c) {
                                         Sink = reinterpret_cast<std::uintptr_t>(methods[m](at(call++)));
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

// Find over the host image as the plugin runs it (Measured), or with the measured path and the
// prefetch given.
const void* FindWith(const BytePattern& pattern, Prefetch prefetch) {
    if (prefetch == Prefetch::Measured) {
        return PatternScanner::Find(pattern);
    }
    const BytePattern* const patterns[] = {&pattern};
    const std::uint8_t* found = nullptr;
    PatternScanner::FindEachWith({ScanPath::Measured, prefetch}, patterns, &found, 1);
    return found;
}

void InCache(const DataSet& set, int repetitions) {
    std::printf(
        "\nIn cache: slices of the code image, nothing found, GB/s, medians; the best public SIMD signature\n"
        "scanner, measured outside this project on a Zen 2 over such slices: %.0f to %.0f GB/s\n",
        PublicScannerLow, PublicScannerHigh);
    std::printf("%-10s %-18s %7s %9s %10s %7s %12s %10s %7s\n", "slice", "pattern", "Find", "no prefetch",
                "unguarded", "memchr", "Find/public", "Hyperscan", "memchr");
    for (const std::size_t slice : {SmallSlice, std::size_t{1} << 20}) {
        const std::uint8_t* const begin = set.bytes + set.size / 2;
        const auto here = [begin](std::size_t) { return begin; };
        for (std::size_t which = 0; which < PatternCount; ++which) {
            const BytePattern& pattern = *Patterns[which].pattern;
            DeclareHostImage(begin, slice);
            const auto memchrSlice = [&](const std::uint8_t* from) {
                return std::memchr(from, set.absentByte, slice);
            };
            const std::vector<double> ours =
                SliceRates({[&](const std::uint8_t*) { return FindWith(pattern, Prefetch::Measured); },
                            [&](const std::uint8_t*) { return FindWith(pattern, Prefetch::None); },
                            [&](const std::uint8_t* from) {
                                return PatternScanner::FindInSpan(from, from + slice, pattern);
                            },
                            memchrSlice},
                           slice, repetitions, here);
            const std::vector<double> theirs =
                HaveHyperscan
                    ? SliceRates({[&](const std::uint8_t* from) { return HyperscanFind(which, from, slice); },
                                  memchrSlice},
                                 slice, repetitions, here)
                    : std::vector<double>{0, 0};
            std::printf("%-10s %-18s %7.2f %11.2f %10.2f %7.2f %6.2f-%.2fx %10s %7s\n",
                        slice == SmallSlice ? "256 KiB" : "1 MiB", Patterns[which].name, ours[0], ours[1],
                        ours[2], ours[3], ours[0] / PublicScannerHigh, ours[0] / PublicScannerLow,
                        HyperscanFigure(theirs[0]).c_str(), HyperscanFigure(theirs[1]).c_str());
        }
    }
}

void FromMemory(const DataSet& set, int repetitions) {
    std::printf(
        "\nFrom memory: 256 KiB slices of the code image, each call the slice after the last one read,\n"
        "nothing found, GB/s, medians\n");
    std::printf("%-18s %7s %11s %7s\n", "pattern", "Find", "no prefetch", "memchr");
    const std::size_t slices = set.size / SmallSlice;
    const auto next = [&set, slices](std::size_t call) { return set.bytes + call % slices * SmallSlice; };
    for (std::size_t which = 0; which < PatternCount; ++which) {
        const BytePattern& pattern = *Patterns[which].pattern;
        const auto findFrom = [&](const std::uint8_t* from, Prefetch prefetch) {
            DeclareHostImage(from, SmallSlice);
            return FindWith(pattern, prefetch);
        };
        const std::vector<double> rates = SliceRates(
            {[&](const std::uint8_t* from) { return findFrom(from, Prefetch::Measured); },
             [&](const std::uint8_t* from) { return findFrom(from, Prefetch::None); },
             [&](const std::uint8_t* from) { return std::memchr(from, set.absentByte, SmallSlice); }},
            SmallSlice, repetitions, next);
        std::printf("%-18s %7.2f %11.2f %7.2f\n", Patterns[which].name, rates[0], rates[1], rates[2]);
    }
}

} // namespace

void MeasureInCache(const DataSet& set, int repetitions) {
    InCache(set, repetitions);
    FromMemory(set, repetitions);
}
