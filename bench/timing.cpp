#include "timing.h"

#include <algorithm>

volatile std::uintptr_t Sink;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double MedianSpeedRatio(const std::vector<double>& over, const std::vector<double>& under) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < over.size() && i < under.size(); ++i) {
        ratios.push_back(under[i] / over[i]);
    }
    return Median(ratios);
}

Spread SpreadOf(std::vector<double> values) {
    return {values.empty() ? 0.0 : *std::min_element(values.begin(), values.end()), Median(values)};
}
