// The search plans: which fixed bytes the one-pattern loop compares, the filter pairs of each
// distance, and the filter's tables for a pass, made from them.
#include "scanner/pattern_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scanner/scan_pass.h"
#include "scanner_test_support.h"

namespace {

struct RandomPattern {
    std::string mask;
    std::vector<std::uint8_t> bytes;
    BytePattern pattern() const { return {mask.c_str(), bytes.data()}; }
};

// Patterns of 1 to 24 bytes with at least one fixed byte, a third of them wildcards.
std::vector<RandomPattern> RandomPatterns(std::size_t count, std::mt19937& random) {
    std::vector<RandomPattern> patterns(count);
    for (RandomPattern& p : patterns) {
        const std::size_t length = 1 + random() % 24;
        for (std::size_t i = 0; i < length; ++i) {
            const bool wildcard = random() % 3 == 0;
            p.mask.push_back(wildcard ? '?' : 'x');
            p.bytes.push_back(wildcard ? 0 : static_cast<std::uint8_t>(random()));
        }
        p.mask[random() % length] = 'x';
    }
    return patterns;
}

std::vector<BytePattern> PlannedPatterns(std::mt19937& random, std::vector<RandomPattern>& storage) {
    storage = RandomPatterns(300, random);
    std::vector<BytePattern> patterns(std::begin(PatternTable), std::end(PatternTable));
    for (const RandomPattern& p : storage) {
        patterns.push_back(p.pattern());
    }
    return patterns;
}

bool IsFixed(const BytePattern& pattern, std::size_t i) {
    return pattern.mask[i] != '?';
}

std::uint64_t Frequency(const BytePattern& pattern, std::size_t i) {
    return CodeByteFrequency[pattern.bytes[i]];
}

TEST(PatternPlan, ComparesTheTwoRarestFixedBytesFirst) {
    std::mt19937 random(29);
    std::vector<RandomPattern> storage;
    for (const BytePattern& pattern : PlannedPatterns(random, storage)) {
        const PatternPlan plan = PlanPattern(pattern.mask, pattern.bytes);
        ASSERT_EQ(plan.length, LengthOf(pattern));
        ASSERT_TRUE(IsFixed(pattern, plan.anchor) && IsFixed(pattern, plan.partner)) << pattern.mask;
        std::size_t fixed = 0;
        for (std::size_t i = 0; i < plan.length; ++i) {
            if (!IsFixed(pattern, i)) {
                continue;
            }
            ++fixed;
            EXPECT_LE(Frequency(pattern, plan.anchor), Frequency(pattern, i)) << pattern.mask;
            if (i != plan.anchor) {
                EXPECT_LE(Frequency(pattern, plan.partner), Frequency(pattern, i)) << pattern.mask;
            }
        }
        EXPECT_EQ(plan.partner == plan.anchor, fixed == 1) << pattern.mask;
    }
}

TEST(PatternPlan, PairsTheFixedBytesOfEachDistanceWhoseProductIsLeast) {
    std::mt19937 random(31);
    std::vector<RandomPattern> storage;
    for (const BytePattern& pattern : PlannedPatterns(random, storage)) {
        const PatternPlan plan = PlanPattern(pattern.mask, pattern.bytes);
        for (std::size_t distance = 1; distance <= FilterDistances; ++distance) {
            const FilterPair& pair = plan.filterPairs[distance - 1];
            std::uint64_t least = Frequency(pattern, plan.anchor) * 1000000000;
            for (std::size_t i = 0; i + distance < plan.length; ++i) {
                if (IsFixed(pattern, i) && IsFixed(pattern, i + distance)) {
                    least = std::min(least, Frequency(pattern, i) * Frequency(pattern, i + distance));
                }
            }
            EXPECT_EQ(pair.weight, least) << pattern.mask << ", distance " << distance;
            if (pair.paired) {
                EXPECT_TRUE(IsFixed(pattern, pair.first) && IsFixed(pattern, pair.first + distance))
                    << pattern.mask << ", distance " << distance;
                EXPECT_EQ(pair.weight,
                          Frequency(pattern, pair.first) * Frequency(pattern, pair.first + distance));
            } else {
                EXPECT_EQ(pair.first, plan.anchor) << pattern.mask << ", distance " << distance;
            }
        }
    }
}

TEST(PatternPlan, IsMadeWhenThePluginIsCompiledForAPatternWrittenAsText) {
    for (const BytePattern* pattern : PatternSets()[1]) {
        ASSERT_NE(pattern->plan, nullptr);
        const PatternPlan atRunTime = PlanPattern(pattern->mask, pattern->bytes);
        EXPECT_EQ(pattern->plan->anchor, atRunTime.anchor) << pattern->mask;
        EXPECT_EQ(pattern->plan->partner, atRunTime.partner) << pattern->mask;
        for (std::size_t d = 0; d < FilterDistances; ++d) {
            EXPECT_EQ(pattern->plan->filterPairs[d].first, atRunTime.filterPairs[d].first) << pattern->mask;
            EXPECT_EQ(pattern->plan->filterPairs[d].weight, atRunTime.filterPairs[d].weight) << pattern->mask;
        }
    }
}

// The values a place of the filter accepts for pattern i, as its tables say.
std::vector<int> Accepted(const FilterTables& filter, std::size_t place, std::size_t i) {
    std::vector<int> values;
    for (int value = 0; value < 256; ++value) {
        if ((filter.low[place][value & 0xF] & filter.high[place][value >> 4] & (1U << i)) != 0) {
            values.push_back(value);
        }
    }
    return values;
}

// For passes of up to eight random patterns: at the distance of least weight, each pattern's
// tables accept exactly its pair's two bytes where it has one, else its anchor in one place and
// every value in the other, and the offset puts the pattern's start where its bytes are.
TEST(PlanFilter, AcceptsExactlyEachPatternsFilterBytes) {
    std::mt19937 random(37);
    std::vector<int> every(256);
    for (int value = 0; value < 256; ++value) {
        every[static_cast<std::size_t>(value)] = value;
    }
    for (int round = 0; round < 200; ++round) {
        const std::vector<RandomPattern> storage = RandomPatterns(2 + random() % 7, random);
        std::vector<BytePattern> patterns;
        ScanPass pass;
        StartPass(pass);
        for (std::size_t i = 0; i < storage.size(); ++i) {
            patterns.push_back(storage[i].pattern());
        }
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            AddToPass(pass, patterns[i], i);
        }
        PlanFilter(pass);
        const std::size_t distance = pass.filter.distance;
        ASSERT_TRUE(distance >= 1 && distance <= FilterDistances);
        std::uint64_t weight = 0;
        for (std::size_t i = 0; i < pass.count; ++i) {
            weight += pass.patterns[i].plan->filterPairs[distance - 1].weight;
        }
        for (std::size_t other = 1; other <= FilterDistances; ++other) {
            std::uint64_t otherWeight = 0;
            for (std::size_t i = 0; i < pass.count; ++i) {
                otherWeight += pass.patterns[i].plan->filterPairs[other - 1].weight;
            }
            EXPECT_LE(weight, otherWeight) << "distance " << other;
        }
        for (std::size_t i = 0; i < pass.count; ++i) {
            const BytePattern& pattern = patterns[i];
            const PatternPlan& plan = *pass.patterns[i].plan;
            const FilterPair& pair = plan.filterPairs[distance - 1];
            const std::size_t offset = pass.filter.offset[i];
            if (pair.paired) {
                EXPECT_EQ(offset, pair.first);
                EXPECT_EQ(Accepted(pass.filter, 0, i), std::vector<int>{pattern.bytes[offset]})
                    << pattern.mask;
                EXPECT_EQ(Accepted(pass.filter, 1, i), std::vector<int>{pattern.bytes[offset + distance]})
                    << pattern.mask;
                continue;
            }
            const std::size_t place = offset == plan.anchor ? 0 : 1;
            EXPECT_EQ(offset + place * distance, plan.anchor) << pattern.mask;
            EXPECT_EQ(Accepted(pass.filter, place, i), std::vector<int>{pattern.bytes[plan.anchor]})
                << pattern.mask;
            EXPECT_EQ(Accepted(pass.filter, 1 - place, i), every) << pattern.mask;
            // The other place inside the pattern wherever its length allows.
            if (plan.anchor + distance < plan.length || plan.anchor >= distance) {
                EXPECT_TRUE(offset + distance < plan.length) << pattern.mask << ", distance " << distance;
            }
        }
    }
}

// The tables kept from the last pass of compiled plans are taken again only for the same plans:
// passes of two of the four patterns, one after the other and again, each planned as the same
// patterns made at run time (whose tables are never kept) are planned.
TEST(PlanFilter, TakesTheTablesItKeptOnlyForTheSamePlans) {
    const std::vector<const BytePattern*>& real = PatternSets()[1];
    const std::vector<std::vector<std::size_t>> passes = {{0, 1}, {2, 3}, {0, 1}, {0, 2}, {2, 3}, {1, 0}};
    for (const std::vector<std::size_t>& which : passes) {
        ScanPass compiled;
        ScanPass madeNow;
        StartPass(compiled);
        StartPass(madeNow);
        std::vector<BytePattern> unplanned;
        for (const std::size_t i : which) {
            unplanned.push_back({real[i]->mask, real[i]->bytes});
        }
        for (std::size_t i = 0; i < which.size(); ++i) {
            AddToPass(compiled, *real[which[i]], i);
            AddToPass(madeNow, unplanned[i], i);
        }
        PlanFilter(compiled);
        PlanFilter(madeNow);
        const std::string name = std::to_string(which[0]) + " and " + std::to_string(which[1]);
        EXPECT_EQ(compiled.filter.distance, madeNow.filter.distance) << name;
        EXPECT_EQ(std::memcmp(compiled.filter.low, madeNow.filter.low, sizeof compiled.filter.low), 0)
            << name;
        EXPECT_EQ(std::memcmp(compiled.filter.high, madeNow.filter.high, sizeof compiled.filter.high), 0)
            << name;
        for (std::size_t i = 0; i < which.size(); ++i) {
            EXPECT_EQ(compiled.filter.offset[i], madeNow.filter.offset[i]) << name;
        }
    }
}

// The plugin's own pass: each of the four patterns known by two fixed bytes of its own.
TEST(PlanFilter, KnowsEachOfTheFourProbePatternsByTwoFixedBytes) {
    ScanPass pass;
    StartPass(pass);
    const std::vector<const BytePattern*> real = PatternSets()[1];
    for (std::size_t i = 0; i < real.size(); ++i) {
        AddToPass(pass, *real[i], i);
    }
    PlanFilter(pass);
    for (std::size_t i = 0; i < real.size(); ++i) {
        EXPECT_TRUE(pass.patterns[i].plan->filterPairs[pass.filter.distance - 1].paired) << real[i]->mask;
    }
}

} // namespace
