/*
 * Turns the host's result words into typed values; Invoke picks the decoder by result type, and
 * each uses only the low 32 bits of a word.
 */
#include "host/native_invoker.h"

namespace NativeInvoker {

std::int32_t DecodeInt(const std::uint64_t* result) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(result[0]));
}

std::uint32_t DecodeUnsigned(const std::uint64_t* result) {
    return static_cast<std::uint32_t>(result[0]);
}

// Tests the whole low half, not one byte: 0x100 is true, while 0x100000000 is false.
bool DecodeBool(const std::uint64_t* result) {
    return static_cast<std::uint32_t>(result[0]) != 0;
}

float DecodeFloat(const std::uint64_t* result) {
    const std::uint32_t bits = static_cast<std::uint32_t>(result[0]);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

Vector3 DecodeVector(const std::uint64_t* result) {
    // The host lays the vector out as three 8-byte slots, a float at the start of each.
    struct {
        float x;
        std::uint32_t padX;
        float y;
        std::uint32_t padY;
        float z;
        std::uint32_t padZ;
    } slots;
    // The copy relies on this size, with x, y and z at bytes 0, 8 and 16.
    static_assert(sizeof slots == 24);
    std::memcpy(&slots, result, sizeof slots);
    return Vector3{slots.x, slots.y, slots.z};
}

} // namespace NativeInvoker
