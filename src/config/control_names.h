// The host's symbolic names of its control identifiers, for the log and the help prompts.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int ControlCount = 338;

// Row i describes identifier i as "NAME = i", for example "INPUT_VEH_DUCK = 73". Every name
// starts with "INPUT_", holds no space and appears once. Constant for the module's lifetime.
extern const char* const ControlNameTable[ControlCount];

// A name, owned by whoever holds the value: long enough for the longest name (43 characters),
// always NUL-terminated. Copies are independent of each other and of the table.
struct ControlNameText {
    char text[48];
};

// The name of a control: the table row's text before its first space, for example
// "INPUT_VEH_DUCK" for 73. An identifier outside 0 to 337 reads nothing outside the table and
// gets the error label "b~ERROR~w", which sits harmlessly between the tildes of a prompt line.
// Keeps no state; never fails.
ControlNameText ControlName(std::int32_t controlId);

// The identifier of the control of that name, in any case ("input_veh_duck" gives 73), into
// controlId. False, and controlId as it was, for a text that is no control's name.
bool ControlByName(std::string_view name, std::int32_t& controlId);
