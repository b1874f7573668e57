// A fuzz target's inputs replayed as an ordinary test, in every build: each file of the folders
// named on the command line goes once through the target's LLVMFuzzerTestOneInput, in name
// order, so that an input that once failed is tested for good. A failing input aborts, as it
// does under the fuzzer; the input's name is printed first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "test_files.h"

namespace {

// Every file of the folders, by absolute path: a target may change the current directory.
std::vector<std::filesystem::path> Inputs(int argc, char** argv) {
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> folder;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::absolute(argv[i]))) {
            if (entry.is_regular_file()) {
                folder.push_back(entry.path());
            }
        }
        std::sort(folder.begin(), folder.end());
        inputs.insert(inputs.end(), folder.begin(), folder.end());
    }
    return inputs;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::filesystem::path> inputs = Inputs(argc, argv);
    for (const std::filesystem::path& input : inputs) {
        std::printf("%s\n", input.filename().string().c_str());
        std::fflush(stdout);
        const std::optional<std::string> bytes = ReadWholeFile(input);
        if (!bytes) {
            std::printf("cannot read %s\n", input.string().c_str());
            return 1;
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return inputs.empty() ? 1 : 0;
}
