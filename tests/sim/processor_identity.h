// The processor as cpuid names it, read for the tests and the benchmark on their own, apart
// from the scanner's reading, so that a slip in the scanner's cannot hide in what checks it.
#pragma once

#include <cpuid.h>

#include <cstring>

struct ProcessorIdentity {
    char vendor[13];     // from leaf 0, e.g. "GenuineIntel"
    unsigned int family; // from leaf 1, the extended family added to a base family of 0xF
    unsigned int model;  // from leaf 1, the extended model as its high nibble
};

inline ProcessorIdentity IdentifyProcessor() {
    unsigned int a = 0, b = 0, c = 0, d = 0;
    ProcessorIdentity identity{};
    __get_cpuid(0, &a, &b, &c, &d);
    std::memcpy(identity.vendor, &b, 4);
    std::memcpy(identity.vendor + 4, &d, 4);
    std::memcpy(identity.vendor + 8, &c, 4);
    __get_cpuid(1, &a, &b, &c, &d);
    const unsigned int base = (a >> 8) & 0xF;
    identity.family = base == 0xF ? base + ((a >> 20) & 0xFF) : base;
    identity.model = ((a >> 4) & 0xF) | (((a >> 16) & 0xF) << 4);
    return identity;
}
