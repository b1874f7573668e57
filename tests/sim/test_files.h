// The tests' own files, through std::filesystem paths, which take any name on every platform.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>

// A path as the platform reports the module's: UTF-8 text.
inline std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Every byte of the file; nothing when it cannot be opened.
inline std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(file.tellg()), '\0');
    file.seekg(0);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Removes a file or an empty folder by a path of any length: on Windows the library's own
// calls stop at 260 characters, and the extended-length form of the path takes any length.
inline void RemoveByPathOfAnyLength(const std::filesystem::path& path) {
#ifdef _WIN32
    std::filesystem::remove(
        std::filesystem::path(L"\\\\?\\" + std::filesystem::absolute(path).make_preferred().wstring()));
#else
    std::filesystem::remove(path);
#endif
}

// A folder of its own under the system's temporary folder, named with the prefix and a random
// number, removed with everything in it when the value goes. While it lives it may also be the
// process's current directory (Enter); the one before comes back when it goes.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& prefix) {
        std::random_device random;
        do {
            path_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
        } while (!std::filesystem::create_directories(path_));
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!previous_.empty()) {
            std::filesystem::current_path(previous_, ignored);
        }
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    void Enter() {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};
