// How the benchmark times what it compares and sums up the repetitions: medians, and ratios
// taken repetition by repetition, so that the load of a shared machine falls on both sides alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

// Where answers go, so that the compiler cannot drop a search whose answer is not used.
extern volatile std::uintptr_t Sink;

// The seconds the action took.
template <typename Action>
double Time(Action action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// 0 for no values.
double Median(std::vector<double> values);

// How many times faster `over` ran than `under`, repetition by repetition, as a median.
double MedianSpeedRatio(const std::vector<double>& over, const std::vector<double>& under);

struct Spread {
    double min;
    double median;
};

Spread SpreadOf(std::vector<double> values);
