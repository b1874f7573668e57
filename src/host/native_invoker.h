// Runs one host command by hash through the script hook: every argument travels as one
// 64-bit word, and the result is read out of the result area before the next command.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "host/script_hook.h"

// Host handles are 32-bit; 0 names nothing.
using Ped = std::int32_t;
using Vehicle = std::int32_t;
using Entity = std::int32_t;
using Player = std::int32_t;
// Model, weapon and firing-pattern hashes.
using Hash = std::uint32_t;

struct Vector3 {
    float x;
    float y;
    float z;
};

namespace NativeInvoker {

// Argument encodings: 32-bit values zero-extended (-1 is 0x00000000FFFFFFFF), a float as its
// bit pattern in the low half (1.0 is 0x3F800000), an address whole.
inline std::uint64_t Encode(std::int32_t value) {
    return static_cast<std::uint32_t>(value);
}
inline std::uint64_t Encode(std::uint32_t value) {
    return value;
}
inline std::uint64_t Encode(bool value) {
    return value ? 1u : 0u;
}
inline std::uint64_t Encode(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
template <typename T>
std::uint64_t Encode(T* address) {
    return reinterpret_cast<std::uintptr_t>(address);
}

// Result decodings: a 32-bit value or BOOL is the low half of word 0, a float those bits,
// a vector the low halves of words 0, 1 and 2, copied as one 24-byte block.
std::int32_t DecodeInt(const std::uint64_t* result);
std::uint32_t DecodeUnsigned(const std::uint64_t* result);
bool DecodeBool(const std::uint64_t* result);
float DecodeFloat(const std::uint64_t* result);
Vector3 DecodeVector(const std::uint64_t* result);

template <typename Result, typename... Args>
Result Invoke(std::uint64_t hash, Args... args) {
    nativeInit(hash);
    (nativePush64(Encode(args)), ...);
    const std::uint64_t* result = nativeCall();
    if constexpr (std::is_same_v<Result, void>) {
        static_cast<void>(result);
    } else if constexpr (std::is_same_v<Result, bool>) {
        return DecodeBool(result);
    } else if constexpr (std::is_same_v<Result, std::int32_t>) {
        return DecodeInt(result);
    } else if constexpr (std::is_same_v<Result, std::uint32_t>) {
        return DecodeUnsigned(result);
    } else if constexpr (std::is_same_v<Result, float>) {
        return DecodeFloat(result);
    } else {
        static_assert(std::is_same_v<Result, Vector3>, "no decoding for this result kind");
        return DecodeVector(result);
    }
}

} // namespace NativeInvoker
