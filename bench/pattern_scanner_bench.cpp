// How fast the pattern scanner reads memory, beside the plainest search and memchr (the speed
// at which one core can read, and so the practical limit). Two data sets: 128 MiB of
// pseudo-random bytes and a real x86-64 code image; each pattern once planted near the end
// and once absent. A table of the figures follows the benchmark's own output; run with
// --benchmark_repetitions=N for the best of N runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "probes/byte_pattern.h"
#include "probes/pattern_scanner.h"
#include "sim_platform.h"

namespace {

constexpr std::size_t RandomSize = std::size_t{128} << 20;
// The planted occurrence starts this far before the end, so that nearly all bytes are read.
constexpr std::size_t PlantFromEnd = 4096;
const char* const CodeImageDirectory = "/usr/lib/x86_64-linux-gnu";
const char* const CodeImageName = "libLLVM-14.so.1";

struct NamedPattern {
    const char* name;
    const BytePattern* pattern;
};

const NamedPattern Patterns[] = {
    {"resolver", &ResolverPattern},
    {"rappel flag", &RappelFlagPattern},
    {"weapon block", &WeaponBlockPattern},
    {"weapon-info table", &WeaponInfoTablePattern},
};

struct DataSet {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::uint8_t absentByte; // a value that does not occur in bytes, for memchr
};

// Runs shorter than this are too short to be trusted (the framework's first, calibrating runs).
constexpr double ShortestCountedRun = 0.1;

// GB/s by data set, pattern, case and method: the best of the runs that were long enough, so
// that with --benchmark_repetitions the table shows the best stable figure of each.
std::map<std::string, double> Figures;

std::size_t LengthOf(const BytePattern& pattern) {
    return std::strlen(pattern.mask);
}

// The straightforward search: every start, byte by byte, until the first mismatch.
const std::uint8_t* ByteLoopFind(const std::uint8_t* begin, const std::uint8_t* end,
                                 const BytePattern& pattern) {
    const std::size_t length = LengthOf(pattern);
    for (const std::uint8_t* p = begin; static_cast<std::size_t>(end - p) >= length; ++p) {
        std::size_t i = 0;
        while (i < length && (pattern.mask[i] == '?' || p[i] == pattern.bytes[i])) {
            ++i;
        }
        if (i == length) {
            return p;
        }
    }
    return nullptr;
}

std::vector<std::uint8_t> RandomBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint64_t state = 0x9E3779B97F4A7C15;
    for (std::size_t i = 0; i < size; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(&bytes[i], &state, std::min<std::size_t>(8, size - i));
    }
    return bytes;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
std::uint8_t Prepare(std::vector<std::uint8_t>& bytes) {
    std::size_t counts[256] = {};
    for (const std::uint8_t b : bytes) {
        ++counts[b];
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
    for (std::uint8_t& b : bytes) {
        b = b == absent ? replacement : b;
    }
    for (const NamedPattern& named : Patterns) {
        const std::uint8_t* end = bytes.data() + bytes.size();
        while (const std::uint8_t* match = ByteLoopFind(bytes.data(), end, *named.pattern)) {
            bytes[static_cast<std::size_t>(match - bytes.data())] ^= 0x40;
        }
    }
    return absent;
}

std::vector<DataSet> MakeDataSets() {
    std::vector<DataSet> sets;
    sets.push_back({"random 128 MiB", RandomBytes(RandomSize), 0});
    const std::filesystem::path image = std::filesystem::path(CodeImageDirectory) / CodeImageName;
    std::error_code error;
    if (std::filesystem::is_regular_file(image, error)) {
        sets.push_back({std::string("code ") + CodeImageName, ReadFile(image), 0});
    } else {
        std::printf("Skipping the code image data set: %s not found.\n", image.c_str());
    }
    for (DataSet& set : sets) {
        set.absentByte = Prepare(set.bytes);
    }
    return sets;
}

enum class Method { Find, FindSse2, ByteLoop, Memchr };
const char* const MethodNames[] = {"Find", "Find SSE2", "byte loop", "memchr"};

std::string Key(const DataSet& set, const char* pattern, bool found, Method method) {
    return set.name + "/" + pattern + "/" + (found ? "found" : "absent") + "/" +
           MethodNames[static_cast<int>(method)];
}

// Writes the pattern near the end (wildcards as 0xA5) and returns how many bytes a search
// reads up to the end of it; undone by the returned copy of what was there.
std::vector<std::uint8_t> PlantNearEnd(DataSet& set, const BytePattern& pattern) {
    const std::size_t at = set.bytes.size() - PlantFromEnd;
    std::vector<std::uint8_t> saved(set.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                    set.bytes.begin() + static_cast<std::ptrdiff_t>(at + LengthOf(pattern)));
    for (std::size_t i = 0; i < LengthOf(pattern); ++i) {
        set.bytes[at + i] = pattern.mask[i] == '?' ? 0xA5 : pattern.bytes[i];
    }
    return saved;
}

void Unplant(DataSet& set, const std::vector<std::uint8_t>& saved) {
    std::memcpy(&set.bytes[set.bytes.size() - PlantFromEnd], saved.data(), saved.size());
}

const std::uint8_t* Search(Method method, const DataSet& set, std::size_t length,
                           const BytePattern& pattern) {
    const std::uint8_t* begin = set.bytes.data();
    switch (method) {
    case Method::Find:
        return PatternScanner::Find(pattern);
    case Method::FindSse2:
        return PatternScanner::FindInSpanWith(PatternScanner::ScanPath::Sse2, begin, begin + length, pattern);
    case Method::ByteLoop:
        return ByteLoopFind(begin, begin + length, pattern);
    case Method::Memchr:
        return static_cast<const std::uint8_t*>(std::memchr(begin, set.absentByte, length));
    }
    return nullptr;
}

void RunSearch(benchmark::State& state, DataSet& set, const NamedPattern& named, bool found, Method method) {
    const std::vector<std::uint8_t> saved =
        found ? PlantNearEnd(set, *named.pattern) : std::vector<std::uint8_t>{};
    // A found search reads up to the end of the occurrence; memchr reads as many bytes.
    const std::size_t length =
        found ? set.bytes.size() - PlantFromEnd + LengthOf(*named.pattern) : set.bytes.size();
    SimPlatform::Reset();
    SimPlatform::SetHostImage(set.bytes.data(), static_cast<std::uint32_t>(length));
    SimPlatform::AddRegion(set.bytes.data(), set.bytes.size(), true, false);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Search(method, set, length, *named.pattern));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double bytes = static_cast<double>(length) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    double& figure = Figures[Key(set, named.name, found, method)];
    if (elapsed.count() >= ShortestCountedRun) {
        figure = std::max(figure, bytes / elapsed.count() / 1e9);
    }
    if (found) {
        Unplant(set, saved);
    }
}

void RegisterAll(std::vector<DataSet>& sets) {
    for (DataSet& set : sets) {
        for (const NamedPattern& named : Patterns) {
            for (const bool found : {true, false}) {
                for (const Method method :
                     {Method::Find, Method::FindSse2, Method::ByteLoop, Method::Memchr}) {
                    benchmark::RegisterBenchmark(Key(set, named.name, found, method).c_str(),
                                                 [&set, &named, found, method](benchmark::State& state) {
                                                     RunSearch(state, set, named, found, method);
                                                 })
                        ->Unit(benchmark::kMillisecond);
                }
            }
        }
    }
}

std::string Cell(const std::string& key) {
    const auto figure = Figures.find(key);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", figure == Figures.end() ? 0.0 : figure->second);
    return figure == Figures.end() ? "-" : text;
}

std::string Ratio(const std::string& over, const std::string& under) {
    const auto a = Figures.find(over);
    const auto b = Figures.find(under);
    if (a == Figures.end() || b == Figures.end() || b->second <= 0) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", a->second / b->second);
    return text;
}

void PrintTable(const std::vector<DataSet>& sets) {
    std::printf("\nPattern search throughput, GB/s (Find uses the %s path)\n",
                PatternScanner::ChosenScanPath() == PatternScanner::ScanPath::Avx2 ? "AVX2" : "SSE2");
    std::printf("%-22s %-18s %-7s %8s %10s %10s %8s %12s %10s\n", "data set", "pattern", "case", "Find",
                "Find SSE2", "byte loop", "memchr", "Find/memchr", "Find/loop");
    for (const DataSet& set : sets) {
        for (const NamedPattern& named : Patterns) {
            for (const bool found : {true, false}) {
                const auto key = [&](Method method) { return Key(set, named.name, found, method); };
                std::printf("%-22s %-18s %-7s %8s %10s %10s %8s %12s %10s\n", set.name.c_str(), named.name,
                            found ? "found" : "absent", Cell(key(Method::Find)).c_str(),
                            Cell(key(Method::FindSse2)).c_str(), Cell(key(Method::ByteLoop)).c_str(),
                            Cell(key(Method::Memchr)).c_str(),
                            Ratio(key(Method::Find), key(Method::Memchr)).c_str(),
                            Ratio(key(Method::Find), key(Method::ByteLoop)).c_str());
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<DataSet> sets = MakeDataSets();
    RegisterAll(sets);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable(sets);
    return 0;
}
