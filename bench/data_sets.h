// What the benchmark searches: the four patterns of the plugin, and two data sets, each ending at
// a no-access page: 128 MiB of pseudo-random bytes and a real x86-64 code image, each made fit
// for the measurement (no natural occurrence of a pattern left, a byte value removed for memchr
// to look for). Patterns are planted in them and taken out again around each measurement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "probes/code_patterns.h"

struct NamedPattern {
    const char* name;
    const BytePattern* pattern;
};

inline const NamedPattern Patterns[] = {
    {"resolver", &ResolverPattern},
    {"rappel permission", &RappelPermissionPattern.pattern},
    {"weapon block", &WeaponBlockPattern.pattern},
    {"weapon-info table", &WeaponInfoTablePattern.pattern},
};
inline constexpr std::size_t PatternCount = std::size(Patterns);

inline const BytePattern* const AllPatterns[] = {&ResolverPattern, &RappelPermissionPattern.pattern,
                                                 &WeaponBlockPattern.pattern,
                                                 &WeaponInfoTablePattern.pattern};

std::size_t LengthOf(const BytePattern& pattern);

// Bytes in memory of their own that end right at a no-access page, as an image's last section
// may: a read past the end faults.
struct DataSet {
    std::string name;
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::uint8_t absentByte = 0; // a value that does not occur in the bytes, for memchr
};

// The random set, then the code image where the system has it (a line says so where not). Ends
// the program where the memory cannot be had.
std::vector<DataSet> MakeDataSets();

// Writes the pattern at `at` (wildcards as 0xA5) and answers what was there before, for Unplant.
std::vector<std::uint8_t> Plant(DataSet& set, std::size_t at, const BytePattern& pattern);
void Unplant(DataSet& set, std::size_t at, const std::vector<std::uint8_t>& saved);

// Where the four patterns are planted for the passes over the code image: near its end, before
// it by these many bytes.
inline constexpr std::size_t FourFromEnd[PatternCount] = {4096, 3072, 2048, 1024};

// Plants the four and answers what was there before, for UnplantFour.
std::vector<std::vector<std::uint8_t>> PlantFour(DataSet& set);
void UnplantFour(DataSet& set, const std::vector<std::vector<std::uint8_t>>& saved);

// The searched range as the scanner's Find sees it: the host image, one readable region.
void DeclareHostImage(const std::uint8_t* bytes, std::size_t size);

// One memchr pass over the whole set, timed, in seconds.
double MemchrPass(const DataSet& set);
