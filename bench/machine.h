// The machine the benchmark runs on: its processor, its load, the one core the benchmark pins
// itself to, and what the scanner chose on it (the loop it measured: a path and a prefetch).
#pragma once

#include <string>

#include "scanner/loop_measure.h"
#include "scanner/pattern_scanner.h"

// The processor's brand string, "unknown processor" where cpuid gives none.
std::string ProcessorName();
// "<vendor>, family 0x<f>, model 0x<m>", as the tests read cpuid.
std::string ProcessorIdentityText();
// The load average over 1, 5 and 15 minutes, as /proc/loadavg has it, or "unknown".
std::string LoadAverage();
// Pins the process to the core it runs on, and answers that core, or -1 where it cannot.
int PinToOneCore();

const char* PrefetchName(PatternScanner::Prefetch prefetch);
const char* PathName(PatternScanner::ScanPath path);
// "<path>, <prefetch>", as "AVX2, per line".
std::string TuningName(PatternScanner::ScanTuning tuning);
// The measured loop of a loop kind, or what runs until it is measured, and which it is.
std::string MeasuredChoice(ScanLoop loop);
