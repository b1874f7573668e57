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

} // namespace

ControlNameText ControlName(std::int32_t controlId) {
    if (controlId < 0 || controlId >= ControlCount) {
        return ErrorLabel;
    }
    return NameBeforeSpace(ControlNameTable[controlId]);
}
