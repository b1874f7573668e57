// The controls the player configures, as host control identifiers, and the one table that
// describes them: the settings reader, the log, the prompts and the tests all take the controls
// from BindingRows, so that a new control is a new field and a new row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

// Zero until the settings are read at the start of the script; read again while the game runs
// when the settings file changes.
struct KeyBindingsRecord {
    std::int32_t rappelControl;
    std::int32_t weaponChangeControl;
    std::int32_t landControl;
    std::int32_t deleteControl;
};

extern KeyBindingsRecord KeyBindings;

struct BindingRow {
    // Names the control in the settings file (in any case, a space also written as '_'), begins
    // its log line "<label> <identifier> <control name>" and its reason lines.
    const char* label;
    std::int32_t KeyBindingsRecord::*field;
    // The release's control: what it is when the settings do not give it.
    std::int32_t defaultControl;
    // Its help prompt line is "~<control name>~ to <promptAction>".
    const char* promptAction;
};

// In the order of the settings file's four-number form and of the log.
inline constexpr BindingRow BindingRows[] = {
    {"rappel", &KeyBindingsRecord::rappelControl, 73, "Rappel"},
    {"weapon change", &KeyBindingsRecord::weaponChangeControl, 52, "Change Weapon~n~"},
    {"land", &KeyBindingsRecord::landControl, 51, "Land~n~"},
    {"delete", &KeyBindingsRecord::deleteControl, 47, "Delete~n~"},
};

inline constexpr std::size_t BindingCount = std::size(BindingRows);
static_assert(sizeof(KeyBindingsRecord) == BindingCount * sizeof(std::int32_t),
              "every field of KeyBindingsRecord has its row in BindingRows");

// The row of a field of the record. A field without a row does not compile: the search runs
// past the table.
consteval const BindingRow& BindingRowOf(std::int32_t KeyBindingsRecord::*field) {
    std::size_t row = 0;
    while (BindingRows[row].field != field) {
        ++row;
    }
    return BindingRows[row];
}

// Every control at the release's value.
constexpr KeyBindingsRecord DefaultBindings() {
    KeyBindingsRecord bindings{};
    for (const BindingRow& row : BindingRows) {
        bindings.*row.field = row.defaultControl;
    }
    return bindings;
}
