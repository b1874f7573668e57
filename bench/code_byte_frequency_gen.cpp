// Prints the values of the byte-frequency table of src/scanner/code_byte_frequency.h from a large x86-64
// ELF binary: how often each byte value occurs in its executable segments, per 10^9 bytes.
// Only the executable segments count, since the scanner's anchors must be rare in code.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr std::uint32_t ProgramHeaderLoad = 1; // PT_LOAD
constexpr std::uint32_t SegmentExecutable = 1; // PF_X
constexpr std::uint64_t PartsPerBillion = 1000000000;

struct Segment {
    std::uint64_t offset;
    std::uint64_t size;
};

// Copies with memcpy because a file offset need not be aligned for T; the bytes are taken in the
// host's own order. When the bounds test fails, the result stays zero, so a program header cut off
// by the end of the file reads as type 0 and is passed over.
template <typename T>
T ReadAt(const std::vector<unsigned char>& file, std::uint64_t offset) {
    T value{};
    if (offset + sizeof(T) <= file.size()) {
        std::memcpy(&value, file.data() + offset, sizeof(T));
    }
    return value;
}

// A file that cannot be opened gives an empty vector, which IsElf64 then rejects.
std::vector<unsigned char> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsElf64(const std::vector<unsigned char>& file) {
    // More than 64 bytes means the whole ELF64 header is present, so the fixed header offsets read
    // later lie inside the file. Byte 4 is the file class, where 2 means 64-bit.
    return file.size() > 64 &&
           std::memcmp(file.data(),
                       "\x7F"
                       "ELF",
                       4) == 0 &&
           file[4] == 2;
}

// The executable PT_LOAD segments, from the program header table.
std::vector<Segment> ExecutableSegments(const std::vector<unsigned char>& file) {
    const auto tableOffset = ReadAt<std::uint64_t>(file, 32);
    const auto entrySize = ReadAt<std::uint16_t>(file, 54);
    const auto entryCount = ReadAt<std::uint16_t>(file, 56);
    std::vector<Segment> segments;
    for (std::uint16_t i = 0; i < entryCount; ++i) {
        // The stride comes from the header: with a table at 64 and entries of 56 bytes, entry 2
        // starts at 176.
        const std::uint64_t entry = tableOffset + std::uint64_t{entrySize} * i;
        const auto type = ReadAt<std::uint32_t>(file, entry);
        const auto flags = ReadAt<std::uint32_t>(file, entry + 4);
        const auto offset = ReadAt<std::uint64_t>(file, entry + 8);
        // The size in the file, not the size in memory, since only bytes stored in the file can be
        // counted.
        const auto size = ReadAt<std::uint64_t>(file, entry + 32);
        if (type == ProgramHeaderLoad && (flags & SegmentExecutable) != 0 && offset + size <= file.size()) {
            segments.push_back({offset, size});
        }
    }
    return segments;
}

void PrintTable(const std::uint64_t (&counts)[256], std::uint64_t total, const char* path) {
    std::printf("// Per 10^9 bytes of x86-64 code, counted in the executable segments of %s (%llu bytes):\n",
                path, static_cast<unsigned long long>(total));
    for (int b = 0; b < 256; ++b) {
        // Multiplying first keeps the precision: 3 of 7 bytes gives 428571428. Division rounds
        // down, so the printed values may add up to slightly less than 10^9. The total must not be
        // zero, which main checks.
        const std::uint64_t scaled = counts[b] * PartsPerBillion / total;
        std::printf("%s%10llu,%s", b % 8 == 0 ? "    " : " ", static_cast<unsigned long long>(scaled),
                    b % 8 == 7 ? "\n" : "");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s x86-64-elf-binary\n", argv[0]);
        return 2;
    }
    const std::vector<unsigned char> file = ReadFile(argv[1]);
    if (!IsElf64(file)) {
        std::fprintf(stderr, "%s: not a 64-bit ELF file\n", argv[1]);
        return 1;
    }
    std::uint64_t counts[256] = {};
    std::uint64_t total = 0;
    for (const Segment& segment : ExecutableSegments(file)) {
        for (std::uint64_t i = 0; i < segment.size; ++i) {
            ++counts[file[segment.offset + i]];
        }
        total += segment.size;
    }
    // Also true when every executable segment is empty.
    if (total == 0) {
        std::fprintf(stderr, "%s: no executable segment\n", argv[1]);
        return 1;
    }
    PrintTable(counts, total, argv[1]);
    return 0;
}
