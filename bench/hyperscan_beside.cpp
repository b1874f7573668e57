#include "hyperscan_beside.h"

#include <cstdio>

#ifdef HELICREW_BENCH_HYPERSCAN
#include <hs/hs.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>
#endif

#include "data_sets.h"

std::string HyperscanFigure(double value) {
    char text[32] = "-";
    if (HaveHyperscan) {
        std::snprintf(text, sizeof text, "%.2f", value);
    }
    return text;
}

#ifdef HELICREW_BENCH_HYPERSCAN
namespace {

// A pattern as the expression Hyperscan compiles: each fixed byte as \xHH, each wildcard as a
// dot that also matches a line break.
std::string ExpressionOf(const BytePattern& pattern) {
    std::string expression;
    for (std::size_t i = 0; i < LengthOf(pattern); ++i) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "\\x%02X", pattern.bytes[i]);
        expression += pattern.mask[i] == '?' ? std::string(".") : std::string(byte);
    }
    return expression;
}

struct Hyperscan {
    hs_database_t* one[PatternCount] = {};
    hs_database_t* four = nullptr;
    hs_scratch_t* scratch = nullptr;
};

// The patterns AllPatterns[first, first + count), each reported by its index there.
hs_database_t* CompileHyperscan(std::size_t first, std::size_t count) {
    std::vector<std::string> expressions;
    std::vector<const char*> texts;
    std::vector<unsigned int> flags;
    std::vector<unsigned int> ids;
    for (std::size_t i = first; i < first + count; ++i) {
        expressions.push_back(ExpressionOf(*AllPatterns[i]));
        flags.push_back(HS_FLAG_DOTALL | HS_FLAG_SINGLEMATCH);
        ids.push_back(static_cast<unsigned int>(i));
    }
    for (const std::string& expression : expressions) {
        texts.push_back(expression.c_str());
    }
    hs_database_t* database = nullptr;
    hs_compile_error_t* error = nullptr;
    if (hs_compile_multi(texts.data(), flags.data(), ids.data(), static_cast<unsigned int>(count),
                         HS_MODE_BLOCK, nullptr, &database, &error) != HS_SUCCESS) {
        std::printf("Hyperscan cannot compile the patterns: %s\n", error->message);
        std::exit(1);
    }
    return database;
}

Hyperscan& HyperscanDatabases() {
    static Hyperscan hyperscan = [] {
        Hyperscan made;
        for (std::size_t i = 0; i < PatternCount; ++i) {
            made.one[i] = CompileHyperscan(i, 1);
            hs_alloc_scratch(made.one[i], &made.scratch);
        }
        made.four = CompileHyperscan(0, PatternCount);
        hs_alloc_scratch(made.four, &made.scratch);
        return made;
    }();
    return hyperscan;
}

// The lowest match of each pattern: Hyperscan reports where a match ends, and every pattern has
// one length.
struct HyperscanMatches {
    const std::uint8_t* base;
    const std::uint8_t* starts[PatternCount];
    std::size_t found;
    std::size_t wanted;
};

int OnHyperscanMatch(unsigned int id, unsigned long long, unsigned long long to, unsigned int,
                     void* context) {
    HyperscanMatches& matches = *static_cast<HyperscanMatches*>(context);
    if (matches.starts[id] == nullptr) {
        matches.starts[id] = matches.base + to - LengthOf(*AllPatterns[id]);
        ++matches.found;
    }
    return matches.found == matches.wanted ? 1 : 0;
}

HyperscanMatches HyperscanScan(hs_database_t* database, std::size_t wanted, const std::uint8_t* begin,
                               std::size_t size) {
    HyperscanMatches matches{begin, {}, 0, wanted};
    hs_scan(database, reinterpret_cast<const char*>(begin), static_cast<unsigned int>(size), 0,
            HyperscanDatabases().scratch, OnHyperscanMatch, &matches);
    return matches;
}

} // namespace

const std::uint8_t* HyperscanFind(std::size_t which, const std::uint8_t* begin, std::size_t size) {
    const HyperscanMatches matches = HyperscanScan(HyperscanDatabases().one[which], 1, begin, size);
    return matches.starts[which];
}

void HyperscanFindFour(const std::uint8_t* begin, std::size_t size, const std::uint8_t** found) {
    const HyperscanMatches matches = HyperscanScan(HyperscanDatabases().four, PatternCount, begin, size);
    std::copy(std::begin(matches.starts), std::end(matches.starts), found);
}
#else
const std::uint8_t* HyperscanFind(std::size_t, const std::uint8_t*, std::size_t) {
    return nullptr;
}

void HyperscanFindFour(const std::uint8_t*, std::size_t, const std::uint8_t**) {}
#endif
