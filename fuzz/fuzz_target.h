// The one entry of a fuzz target: libFuzzer calls it with each input, and so does the corpus
// replay of the test builds (corpus_replay.cpp). A fault aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// A target's checks: a condition that fails aborts, which the fuzzer and the replay count as a
// found fault, after telling what failed when the check says.
inline void Check(bool condition, const char* what = nullptr) {
    if (!condition) {
        if (what != nullptr) {
            std::fprintf(stderr, "check failed: %s\n", what);
        }
        std::abort();
    }
}
