/*
 * Scans paths backwards from their end: the last element bounds the search for a dot, and the
 * dot's index in the whole path tells how much to keep before a new extension.
 */
#include "config/file_names.h"

#include <algorithm>

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

} // namespace

std::string_view LastElement(std::string_view path) {
    std::size_t start = path.size();
    while (start > 0 && !IsSeparator(path[start - 1])) {
        --start;
    }
    return std::string_view(path.data() + start, path.size() - start);
}

std::size_t ExtensionStart(std::string_view path) {
    const std::string_view element = LastElement(path);
    const std::size_t elementStart = path.size() - element.size();
    // Without this test, the second dot of ".." would count as the start of an extension.
    if (element == "." || element == "..") {
        return path.size();
    }
    // The first character is skipped so that a leading dot is part of the name, not an extension.
    for (std::size_t at = element.size(); at > 1; --at) {
        if (element[at - 1] == '.') {
            return elementStart + at - 1;
        }
    }
    return path.size();
}

void ReplaceExtension(std::string_view path, std::string_view extension, FileNameText& result) {
    // Cleared before `path` is copied, so `path` must not view `result`.
    result.text[0] = '\0';
    const std::size_t stemLength = ExtensionStart(path);
    // The 1 is the dot; >= leaves room for the NUL.
    if (stemLength + 1 + extension.size() >= sizeof result.text) {
        return;
    }
    std::copy_n(path.data(), stemLength, result.text);
    result.text[stemLength] = '.';
    std::copy_n(extension.data(), extension.size(), result.text + stemLength + 1);
    result.text[stemLength + 1 + extension.size()] = '\0';
}
