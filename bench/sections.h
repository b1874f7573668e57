// The sections of the benchmark's output, each measured and printed by a file of its own; the
// main program (pattern_scanner_bench.cpp) runs them in the order they print.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <vector>

#include "data_sets.h"
#include "scanner/loop_measure.h"
#include "timing.h"

// ---- One pattern: the table (one_pattern_table.cpp) --------------------------------------------

// The methods of a row: the table's columns, and each loop the scanner's measurement chooses
// between (LoopMeasure::TrialChoices, as many as there are on this processor).
enum Method {
    Guarded,
    Unguarded,
    OtherPath,
    FirstChoice,
    ByteLoop = FirstChoice + MostChoices,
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
// The table, each loop worth trying over every row, and guarded over unguarded.
void PrintOnePattern(const std::vector<Row>& rows);
// Over every row, as a min and a median: Find over memchr, and guarded over unguarded.
Spread FindOverMemchr(const std::vector<Row>& rows);
Spread GuardedOverUnguarded(const std::vector<Row>& rows);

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

// ---- The measured loop (loop_choice.cpp) -------------------------------------------------------------

// Leaves the scanner as a fresh plugin's.
void MeasureLoopChoice(DataSet& set, int repetitions);

// ---- First use (first_use.cpp) -------------------------------------------------------------------

// The game images whose first rappel's wait is given: 60 and 100 MB.
inline constexpr std::size_t WaitImageSizes[] = {60'000'000, 100'000'000};

struct FirstUseFigures {
    double passes; // over the whole code image, in memchr passes
    double
        waitMilliseconds[std::size(WaitImageSizes)]; // over the first bytes of it, as an image of each size
};

FirstUseFigures MeasureFirstUse(DataSet& set, int repetitions);
