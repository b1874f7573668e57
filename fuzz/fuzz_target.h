// The one entry of a fuzz target: libFuzzer calls it with each input, and so does the corpus
// replay of the test builds (corpus_replay.cpp). A fault aborts.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
