// The host commands the plugin may call, written down independently of the plugin's wrappers
// so that the tests can hold one against the other.
#pragma once

#include <cstddef>
#include <cstdint>

// Argument kinds, one character each: i integer, b BOOL, f float, h handle, x hash,
// a address of a 32-bit variable, t address of NUL-terminated text.
// Result kinds: '-' none read, and otherwise the same letters plus v for a vector.
struct CommandInfo {
    std::uint64_t hash;
    const char* name;
    const char* arguments;
    char result;
};

inline constexpr std::size_t CommandCount = 49;
extern const CommandInfo CommandCatalogue[CommandCount];

// The catalogue entry of a hash, or null for a command the host does not know.
const CommandInfo* FindCommand(std::uint64_t hash);
// The catalogue entry of a command name, or null.
const CommandInfo* FindCommandByName(const char* name);
