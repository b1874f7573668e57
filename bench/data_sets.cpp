#include "data_sets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "reference_find.h"
#include "sim_pages.h"
#include "sim_platform.h"
#include "timing.h"

namespace {

constexpr std::size_t RandomSize = std::size_t{128} << 20;
const char* const CodeImagePath = "/usr/lib/x86_64-linux-gnu/libLLVM-14.so.1";
const char* const CodeImageName = "libLLVM-14.so.1";

std::uint8_t* AllocateEndingAtNoAccessPage(std::size_t size) {
    const std::size_t pages = (size + SimPageSize - 1) / SimPageSize;
    std::uint8_t* const base = SimAllocatePages(pages + 1);
    if (base == nullptr || !SimProtectPages(base + pages * SimPageSize, 1, SimPageAccess::None)) {
        std::printf("cannot map %zu bytes before a no-access page\n", size);
        std::exit(1);
    }
    return base + (pages * SimPageSize - size);
}

void FillRandom(std::uint8_t* bytes, std::size_t size) {
    std::uint64_t state = 0x9E3779B97F4A7C15;
    for (std::size_t i = 0; i < size; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(&bytes[i], &state, std::min<std::size_t>(8, size - i));
    }
}

bool OccursInAPattern(std::uint8_t value) {
    for (const NamedPattern& named : Patterns) {
        for (std::size_t i = 0; i < LengthOf(*named.pattern); ++i) {
            if (named.pattern->mask[i] != '?' && named.pattern->bytes[i] == value) {
                return true;
            }
        }
    }
    return false;
}

// Makes the data fit for the measurement: the rarest value that no pattern uses is removed,
// for memchr to look for, and every natural occurrence of a pattern is broken, so that
// "absent" means absent and "found" finds the planted one.
std::uint8_t Prepare(std::uint8_t* bytes, std::size_t size) {
    std::size_t counts[256] = {};
    for (std::size_t i = 0; i < size; ++i) {
        ++counts[bytes[i]];
    }
    int rarest = -1;
    for (int value = 0; value < 256; ++value) {
        if (!OccursInAPattern(static_cast<std::uint8_t>(value)) &&
            (rarest < 0 || counts[value] < counts[rarest])) {
            rarest = value;
        }
    }
    const auto absent = static_cast<std::uint8_t>(rarest);
    const auto replacement = static_cast<std::uint8_t>(absent ^ 1);
    std::replace(bytes, bytes + size, absent, replacement);
    for (const NamedPattern& named : Patterns) {
        while (const std::uint8_t* match = ReferenceFind(bytes, bytes + size, *named.pattern)) {
            bytes[match - bytes] ^= 0x40;
        }
    }
    return absent;
}

} // namespace

std::size_t LengthOf(const BytePattern& pattern) {
    return std::strlen(pattern.mask);
}

std::vector<DataSet> MakeDataSets() {
    std::vector<DataSet> sets;
    DataSet random{"random 128 MiB", AllocateEndingAtNoAccessPage(RandomSize), RandomSize, 0};
    FillRandom(random.bytes, random.size);
    sets.push_back(random);
    std::ifstream in(CodeImagePath, std::ios::binary);
    const std::vector<char> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (image.empty()) {
        std::printf("Skipping the code image data set: %s not found.\n", CodeImagePath);
    } else {
        DataSet code{std::string("code ") + CodeImageName, AllocateEndingAtNoAccessPage(image.size()),
                     image.size(), 0};
        std::memcpy(code.bytes, image.data(), image.size());
        sets.push_back(code);
    }
    for (DataSet& set : sets) {
        set.absentByte = Prepare(set.bytes, set.size);
    }
    return sets;
}

std::vector<std::uint8_t> Plant(DataSet& set, std::size_t at, const BytePattern& pattern) {
    std::vector<std::uint8_t> saved(set.bytes + at, set.bytes + at + LengthOf(pattern));
    for (std::size_t i = 0; i < LengthOf(pattern); ++i) {
        set.bytes[at + i] = pattern.mask[i] == '?' ? 0xA5 : pattern.bytes[i];
    }
    return saved;
}

void Unplant(DataSet& set, std::size_t at, const std::vector<std::uint8_t>& saved) {
    std::memcpy(set.bytes + at, saved.data(), saved.size());
}

std::vector<std::vector<std::uint8_t>> PlantFour(DataSet& set) {
    std::vector<std::vector<std::uint8_t>> saved;
    for (std::size_t i = 0; i < PatternCount; ++i) {
        saved.push_back(Plant(set, set.size - FourFromEnd[i], *Patterns[i].pattern));
    }
    return saved;
}

void UnplantFour(DataSet& set, const std::vector<std::vector<std::uint8_t>>& saved) {
    for (std::size_t i = PatternCount; i-- > 0;) {
        Unplant(set, set.size - FourFromEnd[i], saved[i]);
    }
}

void DeclareHostImage(const std::uint8_t* bytes, std::size_t size) {
    SimPlatform::Reset();
    SimPlatform::SetHostImage(bytes, static_cast<std::uint32_t>(size));
    SimPlatform::AddRegion(bytes, size, true, false);
}

double MemchrPass(const DataSet& set) {
    return Time(
        [&] { Sink = reinterpret_cast<std::uintptr_t>(std::memchr(set.bytes, set.absentByte, set.size)); });
}
