// A run of machine-code bytes with wildcards, searched for in the host's executable image.
#pragma once

#include <cstdint>

struct BytePattern {
    // One character per byte: '?' accepts any byte, any other character demands equality.
    const char* mask;
    // As many bytes as the mask has characters; wildcard positions hold 00.
    const std::uint8_t* bytes;
};

// The first instructions of the host routine that turns a script handle into an object address.
extern const BytePattern ResolverPattern;
// A 32-bit field load whose displacement (at +7) locates the rappel permission word.
extern const BytePattern RappelFlagPattern;
// A pointer field load whose displacement (at +3) locates a vehicle's weapon block.
extern const BytePattern WeaponBlockPattern;
// A RIP-relative load (displacement at +3, relative to +7) of the weapon-info table.
extern const BytePattern WeaponInfoTablePattern;
