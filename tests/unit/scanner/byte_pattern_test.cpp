#include "scanner/byte_pattern.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

// Whether the text is a pattern, asked the way the plugin's own patterns are compiled: a text
// that is not one makes the compile-time parse fail, which here makes the requirement false.
template <PatternText Text>
concept ParsesAsPattern = requires {
    typename std::bool_constant<(ParsePatternText(Text), true)>;
};

template <PatternText Text, Displacement Place>
concept TakesDisplacement = requires {
    typename std::bool_constant<(WithDisplacement<Text>(Place), true)>;
};

static_assert(ParsesAsPattern<"48 8B 1D ?? ?? ?? ??">);
static_assert(ParsesAsPattern<"9E">);
static_assert(ParsesAsPattern<"??">);
static_assert(ParsesAsPattern<"c7 05 Ab">);

static_assert(!ParsesAsPattern<"">, "empty");
static_assert(!ParsesAsPattern<"8">, "one digit");
static_assert(!ParsesAsPattern<"48 8">, "a last byte of one digit");
static_assert(!ParsesAsPattern<"488B">, "no space between bytes");
static_assert(!ParsesAsPattern<"48 8B1D">, "bytes run together");
static_assert(!ParsesAsPattern<"48  8B">, "two spaces");
static_assert(!ParsesAsPattern<" 48 8B">, "a leading space");
static_assert(!ParsesAsPattern<"48 8B ">, "a trailing space");
static_assert(!ParsesAsPattern<"48\t8B">, "a tab");
static_assert(!ParsesAsPattern<"48 8G">, "not a hex digit");
static_assert(!ParsesAsPattern<"48 ?A">, "half a wildcard");
static_assert(!ParsesAsPattern<"48 A?">, "half a wildcard at the end");
static_assert(!ParsesAsPattern<"48 ?">, "a single question mark");
static_assert(!ParsesAsPattern<"0x48">, "a prefixed byte");

// The displacement must cover four wildcards, inside its instruction, inside the pattern.
static_assert(TakesDisplacement<"48 8B 1D ?? ?? ?? ?? 43", Displacement{.at = 3, .instructionEnd = 7}>);
static_assert(TakesDisplacement<"48 8B 1D ?? ?? ?? ??", Displacement{.at = 3, .instructionEnd = 7}>);
static_assert(!TakesDisplacement<"48 8B 1D ?? ?? ?? ?? 43", Displacement{.at = 2, .instructionEnd = 7}>,
              "on a fixed byte");
static_assert(!TakesDisplacement<"48 8B 1D ?? ?? ?? ?? 43", Displacement{.at = 4, .instructionEnd = 8}>,
              "running onto a fixed byte");
static_assert(!TakesDisplacement<"48 8B 1D ?? ?? ?? ?? 43", Displacement{.at = 3, .instructionEnd = 6}>,
              "the instruction ending inside it");
static_assert(!TakesDisplacement<"48 8B 1D ?? ?? ?? ??", Displacement{.at = 3, .instructionEnd = 8}>,
              "the instruction ending past the pattern");
static_assert(!TakesDisplacement<"48 8B 1D ?? ?? ??", Displacement{.at = 3, .instructionEnd = 7}>,
              "past the pattern");

struct ParsedCase {
    BytePattern pattern;
    const char* mask;
    std::vector<std::uint8_t> bytes;
};

TEST(PatternText, TurnsIntoTheMaskAndBytesItSpells) {
    const ParsedCase cases[] = {
        {PatternOf<"9E">, "x", {0x9E}},
        {PatternOf<"??">, "?", {0x00}},
        {PatternOf<"00 FF ?? 7f">, "xx?x", {0x00, 0xFF, 0x00, 0x7F}},
        {PatternOf<"48 8B 1D ?? ?? ?? ?? 43 8D">, "xxx????xx", {0x48, 0x8B, 0x1D, 0, 0, 0, 0, 0x43, 0x8D}},
    };
    for (const ParsedCase& c : cases) {
        ASSERT_STREQ(c.pattern.mask, c.mask);
        EXPECT_EQ(std::vector<std::uint8_t>(c.pattern.bytes, c.pattern.bytes + std::strlen(c.mask)), c.bytes)
            << c.mask;
    }
}

} // namespace
