#include "machine.h"

#include <sched.h>

#include <cpuid.h>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "processor_identity.h"

using PatternScanner::Prefetch;
using PatternScanner::ScanPath;

std::string ProcessorName() {
    unsigned int words[12] = {};
    for (unsigned int leaf = 0; leaf < 3; ++leaf) {
        __get_cpuid(0x80000002 + leaf, &words[4 * leaf], &words[4 * leaf + 1], &words[4 * leaf + 2],
                    &words[4 * leaf + 3]);
    }
    char name[49] = {};
    std::memcpy(name, words, 48);
    std::string text = name;
    text.erase(0, text.find_first_not_of(' '));
    return text.empty() ? "unknown processor" : text;
}

std::string ProcessorIdentityText() {
    const ProcessorIdentity identity = IdentifyProcessor();
    char text[64];
    std::snprintf(text, sizeof text, "%s, family 0x%X, model 0x%X", identity.vendor, identity.family,
                  identity.model);
    return text;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double one = 0;
    double five = 0;
    double fifteen = 0;
    if (!(in >> one >> five >> fifteen)) {
        return "unknown";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", one, five, fifteen);
    return text;
}

int PinToOneCore() {
    const int core = sched_getcpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(static_cast<std::size_t>(core), &set);
    return sched_setaffinity(0, sizeof set, &set) == 0 ? core : -1;
}

const char* PrefetchName(Prefetch prefetch) {
    switch (prefetch) {
    case Prefetch::PerLine:
        return "per line";
    case Prefetch::PerPage:
        return "per page";
    case Prefetch::None:
        return "none";
    case Prefetch::Measured:
        return "measured";
    }
    return "?";
}

const char* PathName(ScanPath path) {
    switch (path) {
    case ScanPath::Measured:
        return "measured";
    case ScanPath::Avx512:
        return "AVX-512";
    case ScanPath::Avx2:
        return "AVX2";
    case ScanPath::Sse2:
        return "SSE2";
    case ScanPath::Portable:
        break;
    }
    return "portable";
}

std::string TuningName(PatternScanner::ScanTuning tuning) {
    return std::string(PathName(tuning.path)) + ", " + PrefetchName(tuning.prefetch);
}

std::string MeasuredChoice(ScanLoop loop) {
    return TuningName(LoopMeasure::Chosen(loop)) +
           (LoopMeasure::IsMeasured(loop) ? " (measured)" : " (not measured yet)");
}
