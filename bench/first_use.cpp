// The first use of the probes: every pattern unknown, all four near the end of the code image,
// one pass over it from a fresh plugin, against memchr over the whole image; and, for comparison,
// four searches.
#include <cstdio>
#include <cstdlib>

#include "probes/code_pattern_cache.h"
#include "scanner/pattern_scanner.h"
#include "sections.h"
#include "test_seams.h"
#include "timing.h"

void MeasureFirstUse(DataSet& set, int repetitions) {
    const std::vector<std::vector<std::uint8_t>> saved = PlantFour(set);
    DeclareHostImage(set.bytes, set.size);
    std::vector<double> onePass;
    std::vector<double> separate;
    std::vector<double> memchrBeside;
    std::vector<double> memchrBesideSeparate;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        const double before = MemchrPass(set);
        ResetProbeState();
        onePass.push_back(Time([] { Sink = reinterpret_cast<std::uintptr_t>(GetResolver()); }));
        memchrBeside.push_back((before + MemchrPass(set)) / 2);
        if (ProbeCache.rappelFlagOffset == 0 || ProbeCache.weaponBlockOffset == 0 ||
            ProbeCache.weaponInfoTableAddress == nullptr || ProbeCache.resolver == nullptr) {
            std::printf("the first use did not find all four patterns\n");
            std::exit(1);
        }
        const double beforeSeparate = MemchrPass(set);
        separate.push_back(Time([] {
            for (const NamedPattern& named : Patterns) {
                Sink = reinterpret_cast<std::uintptr_t>(PatternScanner::Find(*named.pattern));
            }
        }));
        memchrBesideSeparate.push_back((beforeSeparate + MemchrPass(set)) / 2);
    }
    UnplantFour(set, saved);
    std::printf("\nfirst use, four separate searches: %.2f memchr passes\n",
                1.0 / MedianSpeedRatio(separate, memchrBesideSeparate));
    std::printf("first use, all four patterns: %.2f memchr passes\n",
                1.0 / MedianSpeedRatio(onePass, memchrBeside));
}
