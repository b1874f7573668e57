#include "config/settings_report.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "config/control_names.h"
#include "config/log_stream.h"

namespace {

struct Reason {
    std::string_view text;
    bool quoted; // the quote of the file's text follows
};

Reason ReasonOf(SettingsReasonKind kind) {
    switch (kind) {
    case SettingsReasonKind::NotOpened:
        return {"the settings file was not read", false};
    case SettingsReasonKind::Ended:
        return {"the settings end before its number", false};
    case SettingsReasonKind::AfterFault:
        return {"reading stopped at an earlier number", false};
    case SettingsReasonKind::NoNumber:
        return {"no number at ", true};
    case SettingsReasonKind::TooLarge:
        return {"a number too large for a control at ", true};
    case SettingsReasonKind::TextAfterNumber:
        return {"text right after the number at ", true};
    case SettingsReasonKind::NotNamed:
        return {"the settings do not name it", false};
    case SettingsReasonKind::BadValue:
        return {"neither a number nor a control name at ", true};
    default:
        return {"unknown name at ", true};
    }
}

// The quote in double quotes, as one line of plain text: every byte escaped that could break
// the line or the log's 8-bit text, with four characters of room for each.
struct QuoteText {
    // An exact fit for QuoteCapacity escaped bytes: the opening quote takes 1, the bytes 4 each,
    // the longest ending 4 and the terminator 1, which is the 6 that sizeof gives.
    char text[QuoteCapacity * 4 + sizeof "\"...\""];
};

QuoteText Quoted(const SettingsQuote& quote) {
    QuoteText quoted{};
    std::size_t length = 0;
    quoted.text[length++] = '"';
    for (std::size_t i = 0; i < quote.length; ++i) {
        const unsigned char byte = quote.text[i];
        if (byte >= 0x20 && byte < 0x7F) {
            quoted.text[length++] = static_cast<char>(byte);
        } else {
            length += static_cast<std::size_t>(
                std::snprintf(quoted.text + length, sizeof quoted.text - length, "\\x%02X", byte));
        }
    }
    std::snprintf(quoted.text + length, sizeof quoted.text - length, quote.cut ? "...\"" : "\"");
    return quoted;
}

struct NumberText {
    char text[16];
};

NumberText Number(std::int64_t value) {
    NumberText number{};
    std::snprintf(number.text, sizeof number.text, "%lli", static_cast<long long>(value));
    return number;
}

std::int32_t ValueOf(const KeyBindingsRecord& bindings, std::size_t control) {
    return bindings.*BindingRows[control].field;
}

void LogReason(const SettingsReason& reason, const KeyBindingsRecord& bindings) {
    const Reason why = ReasonOf(reason.kind);
    const QuoteText quote = Quoted(reason.quote);
    if (reason.kind == SettingsReasonKind::UnknownName) {
        WriteLogLine({why.text, quote.text, ": the line is ignored"});
        return;
    }
    const std::int32_t value = ValueOf(bindings, reason.control);
    WriteLogLine({BindingRows[reason.control].label, ": ", why.text, why.quoted ? quote.text : "",
                  ", so it is ", Number(value).text, " ", ControlName(value).text});
}

void LogControlsWithoutNumber(const KeyBindingsRecord& bindings) {
    for (std::size_t control = 0; control < BindingCount; ++control) {
        const std::int32_t value = ValueOf(bindings, control);
        if (value < 0 || value >= ControlCount) {
            WriteLogLine({BindingRows[control].label, " ", Number(value).text,
                          ": no control of the game has that number"});
        }
    }
}

// The labels of a few controls: "land and delete", "rappel, land and delete".
struct LabelsText {
    char text[256];
    std::size_t length;
};

void Append(LabelsText& labels, std::string_view piece) {
    const std::size_t room = sizeof labels.text - 1 - labels.length;
    const std::size_t taken = piece.size() < room ? piece.size() : room;
    std::copy_n(piece.data(), taken, labels.text + labels.length);
    labels.length += taken;
    labels.text[labels.length] = '\0';
}

// The controls on the identifier, named in `labels`; answers how many there are.
std::size_t ControlsOn(const KeyBindingsRecord& bindings, std::int32_t value, LabelsText& labels) {
    std::size_t on[BindingCount];
    std::size_t count = 0;
    for (std::size_t control = 0; control < BindingCount; ++control) {
        if (ValueOf(bindings, control) == value) {
            on[count++] = control;
        }
    }
    labels.length = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Append(labels, i == 0 ? "" : i + 1 == count ? " and " : ", ");
        Append(labels, BindingRows[on[i]].label);
    }
    return count;
}

bool IsFirstOnItsValue(const KeyBindingsRecord& bindings, std::size_t control) {
    for (std::size_t before = 0; before < control; ++before) {
        if (ValueOf(bindings, before) == ValueOf(bindings, control)) {
            return false;
        }
    }
    return true;
}

// One line per identifier that two or more controls share, at the first control on it.
void LogSharedControls(const KeyBindingsRecord& bindings) {
    for (std::size_t control = 0; control < BindingCount; ++control) {
        const std::int32_t value = ValueOf(bindings, control);
        LabelsText labels{};
        if (IsFirstOnItsValue(bindings, control) && ControlsOn(bindings, value, labels) > 1) {
            WriteLogLine(
                {labels.text, " share one control: ", Number(value).text, " ", ControlName(value).text});
        }
    }
}

} // namespace

void LogBindingLines(const KeyBindingsRecord& bindings) {
    for (std::size_t control = 0; control < BindingCount; ++control) {
        const std::int32_t value = ValueOf(bindings, control);
        LogBinding(BindingRows[control].label, value, ControlName(value).text);
    }
}

std::string_view SettingsStateText(SettingsFileState state) {
    switch (state) {
    case SettingsFileState::Read:
        return "read";
    case SettingsFileState::NotFound:
        return "not found";
    default:
        return "cannot be opened";
    }
}

void LogSettingsFile(const char* path, std::string_view what) {
    WriteLogLine({"settings ", path, ": ", what});
}

// The count of the ignored lines not listed follows the listed ones, before the controls that
// no line named.
void LogSettingsReasons(const SettingsRead& read) {
    for (std::size_t i = 0; i < read.reasonCount; ++i) {
        if (read.reasons[i].kind != SettingsReasonKind::NotNamed) {
            LogReason(read.reasons[i], read.bindings);
        }
    }
    if (read.ignoredLinesNotListed > 0) {
        WriteLogLine(
            {Number(static_cast<std::int64_t>(read.ignoredLinesNotListed)).text, " more lines are ignored"});
    }
    for (std::size_t i = 0; i < read.reasonCount; ++i) {
        if (read.reasons[i].kind == SettingsReasonKind::NotNamed) {
            LogReason(read.reasons[i], read.bindings);
        }
    }
    LogControlsWithoutNumber(read.bindings);
    LogSharedControls(read.bindings);
}
