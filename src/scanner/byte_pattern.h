// A run of machine-code bytes with wildcards, searched for in the host's executable image, and
// the way one is written: as the text a disassembly listing shows, "48 8B 1D ?? ?? ?? ??",
// turned into the scanner's mask and bytes, and its search plan, when the plugin is compiled. A
// text that is not a pattern stops the compilation where it is used.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scanner/pattern_plan.h"

struct BytePattern {
    // One character per byte: '?' accepts any byte, any other character demands equality.
    const char* mask;
    // As many bytes as the mask has characters; wildcard positions hold 00.
    const std::uint8_t* bytes;
    // The plan of exactly this mask and these bytes, made when the plugin is compiled; null for
    // a pattern put together at run time, whose plan the scanner makes at every search.
    const PatternPlan* plan = nullptr;
};

// A pattern text as a template argument, so that each text is parsed once, into storage of its
// own. Size counts the terminating NUL.
template <std::size_t Size>
struct PatternText {
    char text[Size];

    consteval PatternText(const char (&literal)[Size]) {
        for (std::size_t i = 0; i < Size; ++i) {
            text[i] = literal[i];
        }
    }
};

// The bytes a text of Size characters (its NUL counted) writes: each byte is two characters and
// the space after it, or after the last byte the NUL. Never 0, so that the storage of an empty
// text is a valid type; the parser rejects that text.
constexpr std::size_t PatternTextLength(std::size_t size) {
    return size / 3 > 0 ? size / 3 : 1;
}

template <std::size_t Length>
struct PatternStorage {
    char mask[Length + 1];
    std::uint8_t bytes[Length];
};

// Declared only, never defined, and not constexpr: a compile-time parse that reaches one of
// them fails there, and the compiler names it in its message.
void PatternTextIsMalformed();
void DisplacementLiesOutsideItsWildcards();

namespace PatternTextRules {

// The value of a hex digit of either case, or -1.
constexpr int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Whether text[0, size - 1) is a pattern: one or more bytes, each two hex digits or "??",
// separated by exactly one space, with nothing before the first or after the last.
constexpr bool IsPatternText(const char* text, std::size_t size) {
    if (size < 3 || size % 3 != 0 || text[size - 1] != '\0') {
        return false;
    }
    for (std::size_t at = 0; at + 1 < size; at += 3) {
        const bool wildcard = text[at] == '?' && text[at + 1] == '?';
        const bool hex = HexValue(text[at]) >= 0 && HexValue(text[at + 1]) >= 0;
        const char after = text[at + 2];
        if (!(wildcard || hex) || (at + 3 < size ? after != ' ' : after != '\0')) {
            return false;
        }
    }
    return true;
}

} // namespace PatternTextRules

template <std::size_t Size>
consteval PatternStorage<PatternTextLength(Size)> ParsePatternText(const PatternText<Size>& pattern) {
    if (!PatternTextRules::IsPatternText(pattern.text, Size)) {
        PatternTextIsMalformed();
    }
    PatternStorage<PatternTextLength(Size)> storage{};
    for (std::size_t i = 0; i < PatternTextLength(Size); ++i) {
        const char high = pattern.text[3 * i];
        const char low = pattern.text[3 * i + 1];
        const bool wildcard = high == '?';
        storage.mask[i] = wildcard ? '?' : 'x';
        storage.bytes[i] = wildcard ? 0
                                    : static_cast<std::uint8_t>(PatternTextRules::HexValue(high) * 16 +
                                                                PatternTextRules::HexValue(low));
    }
    storage.mask[PatternTextLength(Size)] = '\0';
    return storage;
}

template <PatternText Text>
inline constexpr auto PatternStorageOf = ParsePatternText(Text);

// (Made without asking whether the storage's address is null, which a build with the null
// sanitizer cannot answer when compiling.)
template <PatternText Text>
inline constexpr PatternPlan PatternPlanOf = PatternPlanRules::PlanOf(PatternStorageOf<Text>.mask,
                                                                      PatternStorageOf<Text>.bytes);

// The BytePattern of a text, e.g. PatternOf<"83 F9 FF 74 31">: mask, bytes and plan in read-only
// data.
template <PatternText Text>
inline constexpr BytePattern PatternOf{PatternStorageOf<Text>.mask, PatternStorageOf<Text>.bytes,
                                       &PatternPlanOf<Text>};

// Where, in a match, the one instruction lies whose signed 32-bit displacement a probe reads.
struct Displacement {
    std::size_t at;             // the displacement's first byte, counted from the match start
    std::size_t instructionEnd; // the byte after its instruction: what a RIP-relative one counts from
};

struct DisplacementPattern {
    BytePattern pattern;
    Displacement displacement;
};

// The pattern of the text with its displacement. Rejected at compile time unless the four bytes
// of the displacement are wildcards (the one thing a probe reads is what differs between host
// builds) and its instruction ends after them, within the pattern.
template <PatternText Text>
consteval DisplacementPattern WithDisplacement(Displacement displacement) {
    const auto& storage = PatternStorageOf<Text>;
    const std::size_t length = sizeof storage.bytes;
    if (displacement.at + 4 > displacement.instructionEnd || displacement.instructionEnd > length) {
        DisplacementLiesOutsideItsWildcards();
    }
    for (std::size_t i = displacement.at; i < displacement.at + 4; ++i) {
        if (storage.mask[i] != '?') {
            DisplacementLiesOutsideItsWildcards();
        }
    }
    return {PatternOf<Text>, displacement};
}
