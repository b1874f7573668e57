// The sections of the benchmark's output, each measured and printed by a file of its own; the
// main program (pattern_scanner_bench.cpp) runs them in the order they print.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "data_sets.h"

// ---- One pattern: the table (one_pattern_table.cpp) --------------------------------------------

// The methods of a row, in the order of the table's columns.
enum Method {
    Guarded,
    Unguarded,
    Narrower,
    PerLine,
    PerPage,
    NoPrefetch,
    ByteLoop,
    Memchr,
    Hyperscan,
    MethodCount
};

// What one search of a row reads: the bytes up to the end of the planted occurrence, or all.
struct Row {
    DataSet* set;
    std::size_t which; // index into Patterns
    bool found;
    std::size_t length;
    std::vector<double> seconds[MethodCount];
};

// Each pattern of each set, found and absent.
std::vector<Row> OnePatternRows(std::vector<DataSet>& sets);
// One repetition of the row: every method once, the order turned by the repetition. Ends the
// program on a wrong answer.
void MeasureRow(Row& row, int repetition);
// The table, the prefetch choices over every row, and guarded over unguarded.
void PrintOnePattern(const std::vector<Row>& rows);
// Find over memchr over every row: the benchmark's last figure.
void PrintFindOverMemchr(const std::vector<Row>& rows);

// ---- Four patterns, one pass (four_patterns.cpp) -------------------------------------------------

void MeasureFourPatterns(DataSet& set, int repetitions);

// ---- In cache (in_cache.cpp) ---------------------------------------------------------------------

void MeasureInCache(const DataSet& set, int repetitions);

// ---- Set-up per call (set_up_per_call.cpp) -------------------------------------------------------

inline constexpr std::size_t SetUpMethods = 4;
using SetUpSamples = std::array<std::vector<double>, SetUpMethods>;

// One sample of each method, taken beside each repetition of the one-pattern table.
void SampleSetUp(const DataSet& set, SetUpSamples& samples, int repetition);
void PrintSetUp(const SetUpSamples& samples);

// ---- First use (first_use.cpp) -------------------------------------------------------------------

void MeasureFirstUse(DataSet& set, int repetitions);
