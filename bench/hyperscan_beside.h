// Intel's Hyperscan, measured beside the scanner where the benchmark was built with it
// (HELICREW_BENCH_HYPERSCAN, where Debian's libhyperscan-dev is found): a multi-literal and
// regular-expression engine whose literal filter is the nibble-table technique the scanner's
// filter of several patterns uses. Built without it, its searches find nothing and its figures
// print as "-".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#ifdef HELICREW_BENCH_HYPERSCAN
inline constexpr bool HaveHyperscan = true;
#else
inline constexpr bool HaveHyperscan = false;
#endif

// A figure of Hyperscan's, or "-" where the benchmark was built without it.
std::string HyperscanFigure(double value);

// Hyperscan's lowest match of the pattern with index `which` of AllPatterns (data_sets.h) in
// [begin, begin + size), or null.
const std::uint8_t* HyperscanFind(std::size_t which, const std::uint8_t* begin, std::size_t size);
// The lowest match of each of the four patterns, in one scan, written to found[0, 4).
void HyperscanFindFour(const std::uint8_t* begin, std::size_t size, const std::uint8_t** found);
