// Names of the plugin's two files, formed from its module path by text alone: nothing here
// touches the file system.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/platform.h"

// A path or file name, UTF-8: any module path the platform gives, with a new extension of up
// to three characters, fits. An empty text names no file. Some 96 KiB: keep it in static
// storage, not on the script's stack.
struct FileNameText {
    char text[Platform::ModulePathCapacity + 4];
};

// The last element of a path: what follows its last '\\' or '/', the whole path when it has
// neither, empty when the path ends in a separator.
std::string_view LastElement(std::string_view path);

// Where the extension of the path's last element begins (its last dot), or path.size() when
// it has none. "." and "..", and an element whose only dot is its first character (".ini"),
// have none; a dot in a directory name never counts.
std::size_t ExtensionStart(std::string_view path);

// Writes into `result` the path with its extension, if any, removed and "." plus the given
// extension appended: "game\\HeliCrew.asi" with "ini" gives "game\\HeliCrew.ini". A result
// that would not fit is left empty, naming no file.
void ReplaceExtension(std::string_view path, std::string_view extension, FileNameText& result);
