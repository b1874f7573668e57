// What a call costs before it reads anything: calls over an image of 256 bytes of code (nothing
// found), where the reading itself takes a few nanoseconds; guarded as the plugin calls it, and
// unguarded over the same span. The mean of many calls; one sample of each method per repetition
// of the one-pattern table, so that the samples spread over the whole run and their median is
// not that of the few seconds in which another tenant of a shared machine took the core.
#include <cstdio>
#include <functional>

#include "scanner/pattern_scanner.h"
#include "sections.h"
#include "timing.h"

void SampleSetUp(const DataSet& set, SetUpSamples& samples, int repetition) {
    constexpr std::size_t Tiny = 256;
    constexpr int Calls = 20000;
    const std::uint8_t* const begin = set.bytes + set.size / 3;
    DeclareHostImage(begin, Tiny);
    const std::function<void()> methods[SetUpMethods] = {
        [] {
            for (const BytePattern* pattern : AllPatterns) {
                Sink = reinterpret_cast<std::uintptr_t>(PatternScanner::Find(*pattern));
            }
        },
        [] {
            const std::uint8_t* found[PatternCount];
            PatternScanner::FindEach(AllPatterns, found, PatternCount);
            Sink = reinterpret_cast<std::uintptr_t>(found[0]);
        },
        [begin] {
            for (const BytePattern* pattern : AllPatterns) {
                Sink = reinterpret_cast<std::uintptr_t>(
                    PatternScanner::FindInSpan(begin, begin + Tiny, *pattern));
            }
        },
        [begin] {
            const std::uint8_t* found[PatternCount];
            PatternScanner::FindEachInSpanWith(
                {PatternScanner::ScanPath::Measured, PatternScanner::Prefetch::Measured}, begin, begin + Tiny,
                AllPatterns, found, PatternCount);
            Sink = reinterpret_cast<std::uintptr_t>(found[0]);
        },
    };
    for (std::size_t i = 0; i < SetUpMethods; ++i) {
        const std::size_t m = (i + static_cast<std::size_t>(repetition)) % SetUpMethods;
        samples[m].push_back(Time([&] {
                                 for (int call = 0; call < Calls; ++call) {
                                     methods[m]();
                                 }
                             }) /
                             Calls);
    }
}

void PrintSetUp(const SetUpSamples& samples) {
    std::printf("\nSet-up per call, over an image of 256 bytes of code (nothing found), medians of samples"
                " spread over the run:\n");
    std::printf("  Find, one pattern:        %6.1f ns (unguarded over the span: %.1f ns)\n",
                Median(samples[0]) / PatternCount * 1e9, Median(samples[2]) / PatternCount * 1e9);
    std::printf("  FindEach, four patterns:  %6.1f ns (unguarded over the span: %.1f ns)\n",
                Median(samples[1]) * 1e9, Median(samples[3]) * 1e9);
}
