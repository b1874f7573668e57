// The words a host command travels in, as the world's command handlers read and answer them:
// 32-bit values zero-extended in 64-bit words, floats as their bit pattern in the low half, texts
// and out-parameters as addresses. For the world's own files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "world.h"

namespace SimWorld {

inline std::int32_t Int(const std::uint64_t* args, std::size_t i) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(args[i]));
}
inline std::uint32_t Unsigned(const std::uint64_t* args, std::size_t i) {
    return static_cast<std::uint32_t>(args[i]);
}
inline bool Bool(const std::uint64_t* args, std::size_t i) {
    return static_cast<std::uint32_t>(args[i]) != 0;
}
inline float Float(const std::uint64_t* args, std::size_t i) {
    const std::uint32_t bits = static_cast<std::uint32_t>(args[i]);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
inline const char* Text(const std::uint64_t* args, std::size_t i) {
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(args[i]));
}
// The plugin's 32-bit variable whose address is argument i.
inline std::int32_t ReadVariable(const std::uint64_t* args, std::size_t i) {
    std::int32_t value;
    std::memcpy(&value, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(args[i])), sizeof value);
    return value;
}
inline void WriteVariable(const std::uint64_t* args, std::size_t i, std::uint32_t value) {
    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(args[i])), &value, sizeof value);
}

inline void ReturnInt(std::uint64_t* result, std::int32_t value) {
    result[0] = static_cast<std::uint32_t>(value);
}
inline void ReturnUnsigned(std::uint64_t* result, std::uint32_t value) {
    result[0] = value;
}
inline void ReturnBool(std::uint64_t* result, bool value) {
    result[0] = value ? 1u : 0u;
}
inline std::uint64_t FloatWord(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
inline void ReturnFloat(std::uint64_t* result, float value) {
    result[0] = FloatWord(value);
}
inline void ReturnVector(std::uint64_t* result, SimVector value) {
    result[0] = FloatWord(value.x);
    result[1] = FloatWord(value.y);
    result[2] = FloatWord(value.z);
}

} // namespace SimWorld
