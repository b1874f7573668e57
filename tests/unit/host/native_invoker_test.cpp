// The word encodings of host command arguments and results.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "host/native_invoker.h"

namespace {

// Pins the 64-bit word format in which values pass to and from host commands. Encode must
// zero-extend 32-bit integers, bools and float bit patterns, and keep pointers whole. The Decode
// functions take a word array and must ignore the upper half of a 32-bit result. Expected words
// are written out as literals, so an encoder and decoder that were wrong in the same way would
// still fail.
TEST(NativeInvokerEncoding, ThirtyTwoBitValuesTravelZeroExtended) {
    struct Case {
        std::uint64_t word;
        std::uint64_t expected;
    } const cases[] = {
        {NativeInvoker::Encode(std::int32_t{-1}), 0x00000000FFFFFFFFu},
        {NativeInvoker::Encode(std::int32_t{0}), 0u},
        {NativeInvoker::Encode(std::numeric_limits<std::int32_t>::min()), 0x0000000080000000u},
        {NativeInvoker::Encode(std::int32_t{24}), 24u},
        {NativeInvoker::Encode(std::uint32_t{0xE2CA3A71}), 0x00000000E2CA3A71u},
        {NativeInvoker::Encode(true), 1u},
        {NativeInvoker::Encode(false), 0u},
        {NativeInvoker::Encode(1.0f), 0x3F800000u},
        {NativeInvoker::Encode(-1.0f), 0xBF800000u},
        {NativeInvoker::Encode(40.0f), 0x42200000u},
        {NativeInvoker::Encode(0.0f), 0u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.word, c.expected);
    }
}

TEST(NativeInvokerEncoding, AddressesTravelWhole) {
    std::int32_t variable = 0;
    EXPECT_EQ(NativeInvoker::Encode(&variable), reinterpret_cast<std::uintptr_t>(&variable));
    const char* text = "STRING";
    EXPECT_EQ(NativeInvoker::Encode(text), reinterpret_cast<std::uintptr_t>(text));
}

TEST(NativeInvokerDecoding, ResultsComeFromTheLowHalvesOfTheWords) {
    // The nonzero upper halves are junk that must not leak into a result. The third low half,
    // 0xC0400000, has the sign bit set, exponent 128 and fraction 0.5, so it reads as -(1.5 * 2) =
    // -3.0.
    const std::uint64_t words[4] = {0xDEADBEEF3F800000u, 0x1234567840000000u, 0xFFFFFFFFC0400000u, 0u};
    EXPECT_EQ(NativeInvoker::DecodeUnsigned(words), 0x3F800000u);
    EXPECT_EQ(NativeInvoker::DecodeFloat(words), 1.0f);
    const Vector3 v = NativeInvoker::DecodeVector(words);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, -3.0f);

    const std::uint64_t minusOne[1] = {0xABCDEF01FFFFFFFFu};
    EXPECT_EQ(NativeInvoker::DecodeInt(minusOne), -1);
    EXPECT_TRUE(NativeInvoker::DecodeBool(minusOne));
    // A decoder that tested the whole word would call this true.
    const std::uint64_t highHalfOnly[1] = {0xFFFFFFFF00000000u};
    EXPECT_FALSE(NativeInvoker::DecodeBool(highHalfOnly));
    EXPECT_EQ(NativeInvoker::DecodeInt(highHalfOnly), 0);
}

} // namespace
