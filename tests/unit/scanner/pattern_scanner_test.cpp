// The scanner's loops over one span, on every path with every prefetch choice: for one
// pattern (the one-pattern loops) and for several (the filter, and the one-pattern loops in
// turn), against the plainest correct search.
#include "scanner/pattern_scanner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "reference_find.h"
#include "scanner_test_support.h"

namespace {

using PatternScanner::ScanPath;

const std::uint8_t* FindIn(PatternScanner::ScanTuning tuning, const std::vector<std::uint8_t>& memory,
                           const BytePattern& pattern) {
    return PatternScanner::FindInSpanWith(tuning, memory.data(), memory.data() + memory.size(), pattern);
}

// What one pass answers for each pattern of the set, against the reference's answer for each.
void ExpectEachAsReference(PatternScanner::ScanTuning tuning, const std::uint8_t* begin,
                           const std::uint8_t* end, const std::vector<const BytePattern*>& patterns,
                           const std::string& where) {
    std::vector<const std::uint8_t*> matches(patterns.size());
    PatternScanner::FindEachInSpanWith(tuning, begin, end, patterns.data(), matches.data(), patterns.size());
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        ASSERT_EQ(OffsetIn(matches[i], begin), OffsetIn(ReferenceFind(begin, end, *patterns[i]), begin))
            << where << ", mask " << patterns[i]->mask;
    }
}

// The spans of the every-size tests: up to past five 128-byte steps of the widest loop, after
// its first vector and before the vectors it reads ahead, plus the longest pattern, so that
// every loop runs its streams of one step each with a step left after them, its steps, its
// single vectors and its last starts.
constexpr std::size_t LargestSpan = 64 + 5 * 128 + 64 + 24;

// Where the every-size tests put a span: at the end of a readable page before one that cannot
// be accessed, so that a read past the span faults, and so `size` bytes before that end, which
// takes the loops through every alignment of their first vector as the sizes go by.
const std::uint8_t* PlaceBeforeNoAccessPage(const PagesBetweenNoAccessPages& storage,
                                            const std::vector<std::uint8_t>& bytes) {
    std::uint8_t* const begin = storage.pages + SimPageSize - bytes.size();
    if (!bytes.empty()) {
        std::memcpy(begin, bytes.data(), bytes.size());
    }
    return begin;
}

// Every span size, with the pattern at every offset, whole or cut by the span's end, or nowhere.
TEST_P(ScannerTuned, FindsOnePatternAsTheReferenceAtEveryOffsetOfEverySpanSize) {
    const PagesBetweenNoAccessPages storage(1);
    ASSERT_NE(storage.pages, nullptr);
    std::mt19937 random(7);
    for (const BytePattern& pattern : PatternTable) {
        for (std::size_t size = 0; size <= LargestSpan; ++size) {
            const std::vector<std::uint8_t> noise = Noise(pattern, size, random);
            for (std::size_t offset = 0; offset <= size; ++offset) {
                std::vector<std::uint8_t> memory = noise;
                if (offset < size) {
                    Plant(memory, offset, pattern, random);
                }
                const std::uint8_t* const begin = PlaceBeforeNoAccessPage(storage, memory);
                const std::uint8_t* const end = begin + size;
                ASSERT_EQ(OffsetIn(PatternScanner::FindInSpanWith(Tuned(), begin, end, pattern), begin),
                          OffsetIn(ReferenceFind(begin, end, pattern), begin))
                    << "mask " << pattern.mask << ", span " << size << ", planted at " << offset;
            }
        }
    }
}

// The same for a pass of several patterns, one of them planted near either end of the span.
TEST_P(ScannerTuned, FindsSeveralPatternsAsTheReferenceNearBothEndsOfEverySpanSize) {
    constexpr std::size_t NearEnd = 40;
    const PagesBetweenNoAccessPages storage(1);
    ASSERT_NE(storage.pages, nullptr);
    std::mt19937 random(17);
    for (const std::vector<const BytePattern*>& patterns : PatternSets()) {
        for (std::size_t size = 0; size <= LargestSpan; ++size) {
            const std::vector<std::uint8_t> noise = NoiseOf(patterns, size, random);
            for (std::size_t offset = 0; offset <= size;
                 offset = offset + 1 == NearEnd && size > 2 * NearEnd ? size - NearEnd : offset + 1) {
                std::vector<std::uint8_t> memory = noise;
                if (offset < size) {
                    Plant(memory, offset, *patterns[random() % patterns.size()], random);
                }
                const std::uint8_t* const begin = PlaceBeforeNoAccessPage(storage, memory);
                ExpectEachAsReference(Tuned(), begin, begin + size, patterns,
                                      "span " + std::to_string(size) + ", planted at " +
                                          std::to_string(offset));
            }
        }
    }
}

// Alone and among the others of a pass, each pattern is found with every value at a wildcard
// and with nothing but its own value at a fixed byte. (A pattern of few fixed bytes may then
// match below the planted one, where the value put in makes one of them.)
TEST_P(ScannerTuned, WildcardsAcceptEveryValueAndOtherMaskCharactersDemandEquality) {
    const std::vector<const BytePattern*> all = PatternSets()[0];
    for (std::size_t which = 0; which < PatternCount; ++which) {
        const BytePattern& pattern = PatternTable[which];
        const std::size_t length = LengthOf(pattern);
        for (std::size_t position = 0; position < length; ++position) {
            for (int value = 0; value < 256; ++value) {
                std::vector<std::uint8_t> memory(length + 80, 0xCC);
                for (std::size_t i = 0; i < length; ++i) {
                    memory[40 + i] = pattern.mask[i] == '?' ? 0xCC : pattern.bytes[i];
                }
                memory[40 + position] = static_cast<std::uint8_t>(value);
                const bool wildcard = pattern.mask[position] == '?';
                const std::ptrdiff_t first = OffsetIn(
                    ReferenceFind(memory.data(), memory.data() + memory.size(), pattern), memory.data());
                const std::ptrdiff_t expected = first >= 0 && first < 40                       ? first
                                                : wildcard || value == pattern.bytes[position] ? 40
                                                                                               : -1;
                ASSERT_EQ(OffsetIn(FindIn(Tuned(), memory, pattern), memory.data()), expected)
                    << "mask " << pattern.mask << ", position " << position << ", value " << value;
                const std::uint8_t* matches[PatternCount];
                PatternScanner::FindEachInSpanWith(Tuned(), memory.data(), memory.data() + memory.size(),
                                                   all.data(), matches, all.size());
                ASSERT_EQ(OffsetIn(matches[which], memory.data()), expected)
                    << "in a pass of all, mask " << pattern.mask << ", position " << position << ", value "
                    << value;
            }
        }
    }
}

// A long span is read in several streams side by side, so a match in a higher stream can be met
// before a lower one: with one occurrence of a pattern low and another above it, wherever the
// two lie, a search of it alone and a pass of every pattern answer what the reference answers.
// Spans of several steps per stream with steps left over, for each path's width of step.
TEST_P(ScannerTuned, FindsTheLowerOfTwoOccurrencesWhereverTheStreamsMeetThem) {
    constexpr std::size_t Spans[] = {4 * 3 * 64 + 2 * 64 + 90, 4 * 3 * 128 + 3 * 128 + 70};
    std::mt19937 random(29);
    const std::vector<const BytePattern*> all = PatternSets()[0];
    for (const std::size_t size : Spans) {
        for (const BytePattern& pattern : PatternTable) {
            const std::vector<std::uint8_t> noise = Noise(pattern, size, random);
            for (std::size_t low = 0; low < size; low += 11) {
                for (std::size_t high = low + 1 + low % 37; high < size; high += 101) {
                    std::vector<std::uint8_t> memory = noise;
                    Plant(memory, low, pattern, random);
                    Plant(memory, high, pattern, random);
                    const std::string where = "mask " + std::string(pattern.mask) + ", span " +
                                              std::to_string(size) + ", at " + std::to_string(low) + " and " +
                                              std::to_string(high);
                    ASSERT_EQ(OffsetIn(FindIn(Tuned(), memory, pattern), memory.data()),
                              OffsetIn(ReferenceFind(memory.data(), memory.data() + memory.size(), pattern),
                                       memory.data()))
                        << where;
                    ExpectEachAsReference(Tuned(), memory.data(), memory.data() + memory.size(), all, where);
                }
            }
        }
    }
}

struct NamedCase {
    const char* name;
    std::vector<std::uint8_t> memory;
    std::ptrdiff_t expected;
};

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

const std::vector<std::uint8_t> Resolver(ResolverPattern.bytes, ResolverPattern.bytes + 19);
const std::vector<std::uint8_t> Filler(100, 0x90);

TEST_P(ScannerTuned, FindsTheLowestTrueOccurrence) {
    const NamedCase cases[] = {
        {"occurrence inside a failed partial match", Concat({{0x83, 0xF9, 0xFF}, Resolver, Filler}), 3},
        {"occurrence at the byte where a partial match failed", Concat({{0x83, 0xF9}, Resolver, Filler}), 2},
        {"ends at the last byte", Concat({Filler, Resolver}), 100},
        {"would run one byte past the end", Concat({Filler, {Resolver.begin(), Resolver.end() - 1}}), -1},
        {"several occurrences", Concat({Filler, Resolver, Filler, Resolver, Resolver}), 100},
        {"exactly the pattern", Resolver, 0},
        {"one byte short of the pattern", {Resolver.begin(), Resolver.end() - 1}, -1},
        {"empty span", {}, -1},
    };
    for (const NamedCase& c : cases) {
        EXPECT_EQ(OffsetIn(FindIn(Tuned(), c.memory, ResolverPattern), c.memory.data()), c.expected)
            << c.name;
    }
}

TEST_P(ScannerTuned, MeetsBadInputWithNothingFound) {
    const std::vector<std::uint8_t> memory(64, 0xAB);
    const std::uint8_t ab[] = {0xAB, 0xAB};
    const std::uint8_t* begin = memory.data();
    const std::uint8_t* end = begin + memory.size();
    const auto find = [&](const std::uint8_t* from, const std::uint8_t* to, const BytePattern& pattern) {
        return PatternScanner::FindInSpanWith(Tuned(), from, to, pattern);
    };
    EXPECT_EQ(find(begin, end, BytePattern{"", ab}), nullptr);
    EXPECT_EQ(find(begin, end, BytePattern{nullptr, ab}), nullptr);
    EXPECT_EQ(find(begin, end, BytePattern{"xx", nullptr}), nullptr);
    EXPECT_EQ(find(nullptr, end, BytePattern{"xx", ab}), nullptr);
    EXPECT_EQ(find(end, begin, BytePattern{"xx", ab}), nullptr);
    // Wildcards only: the first start matches, as long as the pattern fits.
    EXPECT_EQ(find(begin + 5, end, BytePattern{"??", ab}), begin + 5);
    EXPECT_EQ(find(begin, begin + 1, BytePattern{"??", ab}), nullptr);
    // In one pass, each bad pattern finds nothing and leaves the good ones their answers.
    const BytePattern good{"xx", ab};
    const BytePattern empty{"", ab};
    const BytePattern wildcards{"??", ab};
    const BytePattern* patterns[] = {&empty, nullptr, &good, &wildcards, &good};
    const std::uint8_t* matches[5];
    PatternScanner::FindEachInSpanWith(Tuned(), begin + 3, end, patterns, matches, 5);
    EXPECT_EQ(matches[0], nullptr);
    EXPECT_EQ(matches[1], nullptr);
    EXPECT_EQ(matches[2], begin + 3);
    EXPECT_EQ(matches[3], begin + 3);
    EXPECT_EQ(matches[4], begin + 3);
    PatternScanner::FindEachInSpanWith(Tuned(), end, begin, patterns, matches, 5);
    EXPECT_EQ(matches[2], nullptr);
}

// Every occurrence in a large buffer, one after the other, by restarting past each one; and a
// pass of several patterns from many starts.
TEST_P(ScannerTuned, AgreesWithReferenceOnEveryOccurrenceInALargeBuffer) {
    std::mt19937 random(3);
    for (const BytePattern& pattern : PatternTable) {
        std::vector<std::uint8_t> memory = Noise(pattern, 1 << 18, random);
        for (int i = 0; i < 200; ++i) {
            Plant(memory, random() % memory.size(), pattern, random);
        }
        const std::uint8_t* end = memory.data() + memory.size();
        const std::uint8_t* expected = memory.data();
        const std::uint8_t* found = memory.data();
        while (expected != nullptr) {
            expected = ReferenceFind(expected, end, pattern);
            found = PatternScanner::FindInSpanWith(Tuned(), found, end, pattern);
            ASSERT_EQ(OffsetIn(found, memory.data()), OffsetIn(expected, memory.data()))
                << "mask " << pattern.mask;
            expected = expected != nullptr ? expected + 1 : nullptr;
            found = found != nullptr ? found + 1 : nullptr;
        }
    }
    for (const std::vector<const BytePattern*>& patterns : PatternSets()) {
        std::vector<std::uint8_t> memory = NoiseOf(patterns, 1 << 18, random);
        for (int i = 0; i < 40; ++i) {
            Plant(memory, random() % memory.size(), *patterns[random() % patterns.size()], random);
        }
        for (int from = 0; from < 40; ++from) {
            const std::size_t start = random() % memory.size();
            ExpectEachAsReference(Tuned(), memory.data() + start, memory.data() + memory.size(), patterns,
                                  "from " + std::to_string(start));
        }
    }
}

// The prefetch choices differ only in speed, and nothing is read outside the span: on real
// pages between two that cannot be read, spans start at every alignment right after the first
// of them and around a page edge, and end at every alignment up to the last.
TEST_P(ScannerTuned, ReadsNothingOutsideTheSpanOnRealPages) {
    constexpr std::size_t Pages = 5;
    const PagesBetweenNoAccessPages storage(Pages);
    ASSERT_NE(storage.pages, nullptr);
    std::mt19937 random(13);
    const std::vector<const BytePattern*> all = PatternSets()[0];
    std::vector<std::uint8_t> memory = NoiseOf(all, Pages * SimPageSize, random);
    for (int i = 0; i < 12; ++i) {
        Plant(memory, random() % memory.size(), PatternTable[random() % PatternCount], random);
    }
    std::memcpy(storage.pages, memory.data(), memory.size());
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 0; cut < 130; cut += 3) {
        cuts.push_back(cut);
        cuts.push_back(SimPageSize - 130 + 2 * cut);
    }
    for (const std::size_t cut : cuts) {
        const std::uint8_t* begin = storage.pages + cut;
        const std::uint8_t* end = storage.pages + memory.size() - cut;
        for (const BytePattern& pattern : PatternTable) {
            ASSERT_EQ(PatternScanner::FindInSpanWith(Tuned(), begin, end, pattern),
                      ReferenceFind(begin, end, pattern))
                << "mask " << pattern.mask << ", cut " << cut;
        }
        for (const std::vector<const BytePattern*>& patterns : PatternSets()) {
            ExpectEachAsReference(Tuned(), begin, end, patterns, "cut " + std::to_string(cut));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tunings, ScannerTuned, testing::ValuesIn(Tunings), TuningName);

// Where the measured choice starts, and which paths the tests may ask for (Measured on every
// processor: it stands for one that runs).
TEST(WidestScanPath, IsTheWidestPathTheProcessorCanRun) {
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    const bool avx512 = __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
                        __builtin_cpu_supports("avx512vbmi") != 0;
    EXPECT_EQ(PatternScanner::WidestScanPath(), avx512 ? ScanPath::Avx512
                                                : avx2 ? ScanPath::Avx2
                                                       : ScanPath::Sse2);
    for (const ScanPath path :
         {ScanPath::Portable, ScanPath::Sse2, ScanPath::Avx2, ScanPath::Avx512, ScanPath::Measured}) {
        const bool runs = path == ScanPath::Avx512 ? avx512 : path == ScanPath::Avx2 ? avx2 : true;
        EXPECT_EQ(PatternScanner::IsScanPathAvailable(path), runs) << static_cast<int>(path);
    }
}

} // namespace
