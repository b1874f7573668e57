// The plainest correct pattern search, every start and every byte: what the scanner's fast
// paths are held against in the tests and the fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scanner/pattern_scanner.h"

inline const std::uint8_t* ReferenceFind(const std::uint8_t* begin, const std::uint8_t* end,
                                         const BytePattern& pattern) {
    const std::size_t length = std::strlen(pattern.mask);
    for (const std::uint8_t* p = begin; length > 0 && static_cast<std::size_t>(end - p) >= length; ++p) {
        bool match = true;
        for (std::size_t i = 0; i < length && match; ++i) {
            match = pattern.mask[i] == '?' || p[i] == pattern.bytes[i];
        }
        if (match) {
            return p;
        }
    }
    return nullptr;
}
