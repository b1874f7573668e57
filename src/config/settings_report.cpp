/*
 * Turns the results of reading the settings into log lines. One function reports the file's state.
 * The other reports a binding that was not taken: it picks a reason for the outcome, escapes the
 * quoted bytes, names the control in use and joins the pieces into one line.
 */
#include "config/settings_report.h"

#include <cstdio>
#include <string_view>

#include "config/control_names.h"
#include "config/log_stream.h"

namespace {

std::string_view StateText(SettingsFileState state) {
    switch (state) {
    case SettingsFileState::Read:
        return "read";
    case SettingsFileState::NotFound:
        return "not found";
    default:
        return "cannot be opened";
    }
}

struct Reason {
    std::string_view text;
    bool quoted; // the quote of the file's text follows
};

// The last case would also catch Taken, so LogBindingNotTaken returns on that outcome before
// asking for a reason.
Reason ReasonOf(BindingOutcome outcome) {
    switch (outcome) {
    case BindingOutcome::NotOpened:
        return {"the settings file was not read", false};
    case BindingOutcome::Ended:
        return {"the settings end before its number", false};
    case BindingOutcome::AfterFault:
        return {"reading stopped at an earlier number", false};
    case BindingOutcome::NoNumber:
        return {"no number at ", true};
    default:
        return {"a number too large for a control at ", true};
    }
}

// The quote in double quotes, as one line of plain text: every byte escaped that could break
// the line or the log's 8-bit text, with four characters of room for each.
struct QuoteText {
    // An exact fit for QuoteCapacity escaped bytes: the opening quote takes 1, the bytes 4 each,
    // the longest ending 4 and the terminator 1, which is the 6 that sizeof gives.
    char text[QuoteCapacity * 4 + sizeof "\"...\""];
};

QuoteText Quoted(const BindingRead& read) {
    QuoteText quote{};
    std::size_t length = 0;
    quote.text[length++] = '"';
    for (std::size_t i = 0; i < read.quoteLength; ++i) {
        // Unsigned, so that a byte such as 0xE9 becomes \xE9 and is not sign-extended into more
        // digits.
        const unsigned char byte = read.quote[i];
        if (byte >= 0x20 && byte < 0x7F) {
            quote.text[length++] = static_cast<char>(byte);
        } else {
            length += static_cast<std::size_t>(
                std::snprintf(quote.text + length, sizeof quote.text - length, "\\x%02X", byte));
        }
    }
    std::snprintf(quote.text + length, sizeof quote.text - length, read.quoteCut ? "...\"" : "\"");
    return quote;
}

} // namespace

void LogSettingsFile(const char* path, SettingsFileState state) {
    WriteLogLine({"settings ", path, ": ", StateText(state)});
}

void LogBindingNotTaken(const char* label, const BindingRead& read, std::int32_t value) {
    if (read.outcome == BindingOutcome::Taken) {
        return;
    }
    const Reason reason = ReasonOf(read.outcome);
    const QuoteText quote = Quoted(read);
    const ControlNameText name = ControlName(value);
    // The longest value, -2147483648, needs 12 characters with its terminator.
    char number[16];
    std::snprintf(number, sizeof number, "%i", value);
    WriteLogLine(
        {label, ": ", reason.text, reason.quoted ? quote.text : "", ", so it is ", number, " ", name.text});
}
