// What the scanner's tests share beside the patterns (scanner_patterns.h): passes of several of
// them, every tuning of the loops, memory that keeps the loops busy, and real pages that fault
// on either side of what a test lets the scanner read.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scanner/pattern_scanner.h"
#include "scanner_patterns.h"
#include "sim_pages.h"

// Passes of several patterns that the filter reads for at different distances and with the
// patterns in different places: all of the table, the four real ones, and a short one beside
// the one of equal anchors.
inline const std::vector<std::vector<const BytePattern*>>& PatternSets() {
    static const std::vector<std::vector<const BytePattern*>> sets = [] {
        std::vector<const BytePattern*> all;
        for (const BytePattern& pattern : PatternTable) {
            all.push_back(&pattern);
        }
        return std::vector<std::vector<const BytePattern*>>{
            all, {all.begin(), all.begin() + 4}, {&PatternTable[4], &PatternTable[7]}};
    }();
    return sets;
}

// A path of the scanner with one of the prefetch choices.
struct Tuning {
    PatternScanner::ScanTuning tuning;
    const char* name;
};

inline const Tuning Tunings[] = {
    {{PatternScanner::ScanPath::Portable, PatternScanner::Prefetch::None}, "Portable"},
    {{PatternScanner::ScanPath::Sse2, PatternScanner::Prefetch::PerLine}, "Sse2PerLine"},
    {{PatternScanner::ScanPath::Sse2, PatternScanner::Prefetch::PerPage}, "Sse2PerPage"},
    {{PatternScanner::ScanPath::Sse2, PatternScanner::Prefetch::None}, "Sse2None"},
    {{PatternScanner::ScanPath::Avx2, PatternScanner::Prefetch::PerLine}, "Avx2PerLine"},
    {{PatternScanner::ScanPath::Avx2, PatternScanner::Prefetch::PerPage}, "Avx2PerPage"},
    {{PatternScanner::ScanPath::Avx2, PatternScanner::Prefetch::None}, "Avx2None"},
    {{PatternScanner::ScanPath::Avx512, PatternScanner::Prefetch::PerLine}, "Avx512PerLine"},
    {{PatternScanner::ScanPath::Avx512, PatternScanner::Prefetch::PerPage}, "Avx512PerPage"},
    {{PatternScanner::ScanPath::Avx512, PatternScanner::Prefetch::None}, "Avx512None"},
};

inline std::string TuningName(const testing::TestParamInfo<Tuning>& tuning) {
    return tuning.param.name;
}

// A test of every tuning, skipped for a path the processor cannot run.
class ScannerTuned : public testing::TestWithParam<Tuning> {
  protected:
    void SetUp() override {
        if (!PatternScanner::IsScanPathAvailable(GetParam().tuning.path)) {
            GTEST_SKIP() << "this processor cannot run the path";
        }
    }
    PatternScanner::ScanTuning Tuned() const { return GetParam().tuning; }
};

inline std::ptrdiff_t OffsetIn(const std::uint8_t* found, const std::uint8_t* base) {
    return found == nullptr ? -1 : found - base;
}

// Memory that keeps the scanner busy: bytes of the pattern and prefixes of it, so that anchors
// and filter bytes hit often and partial matches overlap.
inline std::vector<std::uint8_t> Noise(const BytePattern& pattern, std::size_t size, std::mt19937& random) {
    const std::size_t length = LengthOf(pattern);
    std::vector<std::uint8_t> memory;
    while (memory.size() < size) {
        if (random() % 2 == 0 || length == 1) {
            memory.push_back(pattern.bytes[random() % length]);
            continue;
        }
        const std::size_t prefix = 1 + random() % (length - 1);
        for (std::size_t i = 0; i < prefix && memory.size() < size; ++i) {
            memory.push_back(pattern.mask[i] == '?' ? static_cast<std::uint8_t>(random()) : pattern.bytes[i]);
        }
    }
    return memory;
}

// Noise of every pattern of a set, a stretch of each in turn.
inline std::vector<std::uint8_t> NoiseOf(const std::vector<const BytePattern*>& patterns, std::size_t size,
                                         std::mt19937& random) {
    std::vector<std::uint8_t> memory;
    while (memory.size() < size) {
        const std::vector<std::uint8_t> stretch = Noise(
            *patterns[random() % patterns.size()], std::min<std::size_t>(size - memory.size(), 48), random);
        memory.insert(memory.end(), stretch.begin(), stretch.end());
    }
    return memory;
}

// Writes the pattern at `offset`, cut where the memory ends, wildcards as random values.
inline void Plant(std::uint8_t* memory, std::size_t size, std::size_t offset, const BytePattern& pattern,
                  std::mt19937& random) {
    for (std::size_t i = 0; i < LengthOf(pattern) && offset + i < size; ++i) {
        memory[offset + i] = pattern.mask[i] == '?' ? static_cast<std::uint8_t>(random()) : pattern.bytes[i];
    }
}

inline void Plant(std::vector<std::uint8_t>& memory, std::size_t offset, const BytePattern& pattern,
                  std::mt19937& random) {
    Plant(memory.data(), memory.size(), offset, pattern, random);
}

// Pages of real memory between two that cannot be accessed, so that a read before or past them
// faults; freed at the end of the scope.
struct PagesBetweenNoAccessPages {
    std::size_t count;
    std::uint8_t* all = SimAllocatePages(count + 2);
    std::uint8_t* pages = all == nullptr ? nullptr : all + SimPageSize;
    explicit PagesBetweenNoAccessPages(std::size_t readable) : count(readable) {
        if (all != nullptr && !(SimProtectPages(all, 1, SimPageAccess::None) &&
                                SimProtectPages(pages + count * SimPageSize, 1, SimPageAccess::None))) {
            SimFreePages(all, count + 2);
            all = pages = nullptr;
        }
    }
    ~PagesBetweenNoAccessPages() {
        if (all != nullptr) {
            SimProtectPages(all, count + 2, SimPageAccess::ReadWrite);
            SimFreePages(all, count + 2);
        }
    }
    PagesBetweenNoAccessPages(const PagesBetweenNoAccessPages&) = delete;
    PagesBetweenNoAccessPages& operator=(const PagesBetweenNoAccessPages&) = delete;
};
