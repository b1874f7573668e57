#include "config/control_names.h"

#include <cstddef>

namespace {

constexpr ControlNameText ErrorLabel{"b~ERROR~w"};

// Copies text up to its first space or its end, cut to fit; an empty result is the error label.
ControlNameText NameBeforeSpace(const char* row) {
    ControlNameText name{};
    std::size_t length = 0;
    while (row[length] != '\0' && row[length] != ' ' && length + 1 < sizeof name.text) {
        name.text[length] = row[length];
        ++length;
    }
    if (length == 0) {
        return ErrorLabel;
    }
    return name;
}

char LowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the row's name, its text before the first space, is the name in any case.
bool RowIsNamed(const char* row, std::string_view name) {
    std::size_t at = 0;
    for (; at < name.size(); ++at) {
        if (row[at] == '\0' || row[at] == ' ' || LowerCase(row[at]) != LowerCase(name[at])) {
            return false;
        }
    }
    return row[at] == '\0' || row[at] == ' ';
}

} // namespace

ControlNameText ControlName(std::int32_t controlId) {
    if (controlId < 0 || controlId >= ControlCount) {
        return ErrorLabel;
    }
    return NameBeforeSpace(ControlNameTable[controlId]);
}

bool ControlByName(std::string_view name, std::int32_t& controlId) {
    if (name.empty()) {
        return false;
    }
    for (std::int32_t id = 0; id < ControlCount; ++id) {
        if (RowIsNamed(ControlNameTable[id], name)) {
            controlId = id;
            return true;
        }
    }
    return false;
}
