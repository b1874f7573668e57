#include "config/settings_reader.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "config/control_names.h"

namespace {

constexpr std::int32_t LargestBinding = INT32_MAX;
constexpr std::uint64_t LargestNegativeMagnitude = 2147483648u;

// A control's label or a control's name as a line of the named form spells it: room for the
// longest control name (43 characters) and every label.
constexpr std::size_t NameCapacity = 48;

consteval bool EveryLabelFitsAName() {
    for (const BindingRow& row : BindingRows) {
        if (std::string_view(row.label).size() >= NameCapacity) {
            return false;
        }
    }
    return true;
}
static_assert(EveryLabelFitsAName());

// One integer as the file spells it, before it is fitted into a binding. The magnitude stops
// growing once it is past every 32-bit value, so any number of digits is safe.
struct DecimalField {
    bool negative;
    bool anyDigit;
    std::uint64_t magnitude;
};

struct NameText {
    char text[NameCapacity];
    std::size_t length;
    bool overflow; // longer than any name: it names nothing
};

bool IsDigit(int byte) {
    return byte >= '0' && byte <= '9';
}

bool IsSignOrDigit(int byte) {
    return byte == '+' || byte == '-' || IsDigit(byte);
}

// The end of a line's text: its line end or the end of the whole text.
bool IsEndOfLine(int byte) {
    return byte == EOF || IsLineEnd(byte);
}

// White space inside a line.
bool IsBlank(int byte) {
    return IsSpace(byte) && !IsLineEnd(byte);
}

// Lines passed over before the first setting, and ignored between the named form's lines.
bool IsCommentOrSection(int byte) {
    return byte == ';' || byte == '#' || byte == '[';
}

char LowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void Quote(SettingsQuote& quote, int byte) {
    if (quote.length < QuoteCapacity) {
        quote.text[quote.length++] = static_cast<unsigned char>(byte);
    } else {
        quote.cut = true;
    }
}

void TakeQuoted(SettingsText& text, SettingsQuote& quote, int byte) {
    Quote(quote, byte);
    TakeText(text);
}

// The rest of the line into the quote, as far as it holds it.
void QuoteRestOfLine(SettingsText& text, SettingsQuote& quote) {
    for (int byte = PeekText(text); !IsEndOfLine(byte) && !quote.cut; byte = PeekText(text)) {
        TakeQuoted(text, quote, byte);
    }
}

// The rest of the line into the quote, then the bytes past what it holds, unquoted.
void TakeRestOfLine(SettingsText& text, SettingsQuote& quote) {
    QuoteRestOfLine(text, quote);
    SkipToLineEnd(text);
}

int SkipBlanks(SettingsText& text, SettingsQuote& quote) {
    int byte = PeekText(text);
    while (IsBlank(byte)) {
        TakeQuoted(text, quote, byte);
        byte = PeekText(text);
    }
    return byte;
}

// Takes an optional sign and every digit after it, quoting them; the byte that ends the field
// stays in place.
DecimalField ReadDecimalField(SettingsText& text, SettingsQuote& quote) {
    DecimalField field{};
    int byte = PeekText(text);
    if (byte == '+' || byte == '-') {
        field.negative = byte == '-';
        TakeQuoted(text, quote, byte);
        byte = PeekText(text);
    }
    while (IsDigit(byte)) {
        field.anyDigit = true;
        if (field.magnitude <= LargestNegativeMagnitude) {
            field.magnitude = field.magnitude * 10 + static_cast<std::uint64_t>(byte - '0');
        }
        TakeQuoted(text, quote, byte);
        byte = PeekText(text);
    }
    return field;
}

bool FitsInBinding(const DecimalField& field) {
    return field.magnitude <= (field.negative ? LargestNegativeMagnitude : std::uint64_t{LargestBinding});
}

std::int32_t ValueOf(const DecimalField& field) {
    const std::int64_t magnitude = static_cast<std::int64_t>(field.magnitude);
    return static_cast<std::int32_t>(field.negative ? -magnitude : magnitude);
}

// Each control has room for one reason, so that only ignored lines need counting.
void NoteReason(SettingsRead& read, SettingsReasonKind kind, std::size_t control,
                const SettingsQuote& quote = {}) {
    if (read.reasonCount < ReasonCapacity) {
        read.reasons[read.reasonCount++] = SettingsReason{kind, control, quote};
    }
}

// Ignored lines past the list's room are only counted, so that a file of any number of bad
// lines needs no more memory.
void NoteIgnoredLine(SettingsRead& read, SettingsReasonKind kind, std::size_t control,
                     const SettingsQuote& quote) {
    if (read.reasonCount < IgnoredLinesListed) {
        NoteReason(read, kind, control, quote);
    } else {
        ++read.ignoredLinesNotListed;
    }
}

// One field of the four-number form, from its first byte, into the binding; or why it is not
// taken.
std::optional<SettingsReasonKind> ReadNumberField(SettingsText& text, SettingsQuote& quote,
                                                  std::int32_t& binding) {
    const DecimalField field = ReadDecimalField(text, quote);
    if (!field.anyDigit) {
        return SettingsReasonKind::NoNumber;
    }
    if (!FitsInBinding(field)) {
        return SettingsReasonKind::TooLarge;
    }
    const int after = PeekText(text);
    if (after != EOF && !IsSpace(after)) {
        return SettingsReasonKind::TextAfterNumber;
    }
    binding = ValueOf(field);
    return std::nullopt;
}

// Once a field is not taken, nothing more is: the fields after it keep their defaults.
void ReadFourNumbers(SettingsText& text, SettingsRead& read) {
    bool ended = false;
    bool faulted = false;
    for (std::size_t control = 0; control < BindingCount; ++control) {
        if (ended || faulted) {
            NoteReason(read, ended ? SettingsReasonKind::Ended : SettingsReasonKind::AfterFault, control);
            continue;
        }
        if (SkipSpace(text) == EOF) {
            ended = true;
            NoteReason(read, SettingsReasonKind::Ended, control);
            continue;
        }
        SettingsQuote quote{};
        const std::optional<SettingsReasonKind> notTaken =
            ReadNumberField(text, quote, read.bindings.*BindingRows[control].field);
        if (!notTaken) {
            continue;
        }
        // Nothing more is read, so the bytes the quote takes are never read as a number.
        QuoteRestOfLine(text, quote);
        faulted = true;
        NoteReason(read, *notTaken, control, quote);
    }
}

void AppendToName(NameText& name, char c) {
    if (name.length + 1 < sizeof name.text) {
        name.text[name.length++] = c;
    } else {
        name.overflow = true;
    }
}

// Takes a run of characters that are not white space, quoting them, as a name.
NameText ReadWord(SettingsText& text, SettingsQuote& quote) {
    NameText word{};
    for (int byte = PeekText(text); !IsEndOfLine(byte) && !IsSpace(byte) && !word.overflow;
         byte = PeekText(text)) {
        AppendToName(word, static_cast<char>(byte));
        TakeQuoted(text, quote, byte);
    }
    return word;
}

// Takes the line up to its '=' (taken too) or up to its end, quoting it. The name is the text
// before it without the blanks around it, each blank inside it as a space. Answers whether the
// '=' came; a name too long for any label stops the reading there.
bool ReadName(SettingsText& text, SettingsQuote& quote, NameText& name) {
    std::size_t blanks = 0;
    for (int byte = PeekText(text); !IsEndOfLine(byte) && !name.overflow; byte = PeekText(text)) {
        TakeQuoted(text, quote, byte);
        if (byte == '=') {
            return true;
        }
        if (IsBlank(byte)) {
            ++blanks;
            continue;
        }
        // The line begins with a character that is not blank: these lie inside the name.
        for (; blanks > 0; --blanks) {
            AppendToName(name, ' ');
        }
        AppendToName(name, static_cast<char>(byte));
    }
    return false;
}

// Whether the name is the label in any case, a space of the label also written as '_'.
bool NameIsLabel(const NameText& name, std::string_view label) {
    if (name.overflow || name.length != label.size()) {
        return false;
    }
    for (std::size_t i = 0; i < label.size(); ++i) {
        const char c = LowerCase(name.text[i]);
        if (c != label[i] && !(label[i] == ' ' && c == '_')) {
            return false;
        }
    }
    return true;
}

// The row the name names, or BindingCount.
std::size_t ControlOfName(const NameText& name) {
    for (std::size_t control = 0; control < BindingCount; ++control) {
        if (NameIsLabel(name, BindingRows[control].label)) {
            return control;
        }
    }
    return BindingCount;
}

// The value after the '=', into the binding: a whole number or a control's name, alone on the
// rest of the line; or why it is not taken.
std::optional<SettingsReasonKind> ReadValue(SettingsText& text, SettingsQuote& quote, std::int32_t& binding) {
    if (IsSignOrDigit(SkipBlanks(text, quote))) {
        const DecimalField field = ReadDecimalField(text, quote);
        if (!field.anyDigit || !IsEndOfLine(SkipBlanks(text, quote))) {
            return SettingsReasonKind::BadValue;
        }
        if (!FitsInBinding(field)) {
            return SettingsReasonKind::TooLarge;
        }
        binding = ValueOf(field);
        return std::nullopt;
    }
    const NameText word = ReadWord(text, quote);
    if (word.overflow || !IsEndOfLine(SkipBlanks(text, quote)) ||
        !ControlByName(std::string_view(word.text, word.length), binding)) {
        return SettingsReasonKind::BadValue;
    }
    return std::nullopt;
}

// One line of the named form, from its first character that is not white space.
void ReadNamedLine(SettingsText& text, SettingsRead& read, bool (&named)[BindingCount]) {
    SettingsQuote quote{};
    NameText name{};
    const bool equals = ReadName(text, quote, name);
    const std::size_t control = ControlOfName(name);
    if (!equals || control == BindingCount) {
        TakeRestOfLine(text, quote);
        NoteIgnoredLine(read, SettingsReasonKind::UnknownName, BindingCount, quote);
        return;
    }
    named[control] = true;
    const std::optional<SettingsReasonKind> notTaken =
        ReadValue(text, quote, read.bindings.*BindingRows[control].field);
    if (notTaken) {
        TakeRestOfLine(text, quote);
        NoteIgnoredLine(read, *notTaken, control, quote);
    }
}

void ReadNamedLines(SettingsText& text, SettingsRead& read) {
    bool named[BindingCount] = {};
    for (int byte = SkipSpace(text); byte != EOF; byte = SkipSpace(text)) {
        if (IsCommentOrSection(byte)) {
            SkipToLineEnd(text);
        } else {
            ReadNamedLine(text, read, named);
        }
    }
    for (std::size_t control = 0; control < BindingCount; ++control) {
        if (!named[control]) {
            NoteReason(read, SettingsReasonKind::NotNamed, control);
        }
    }
}

// The first character after the blank, comment and section lines tells the form.
void ReadText(SettingsText& text, SettingsRead& read) {
    int byte = SkipSpace(text);
    while (IsCommentOrSection(byte)) {
        SkipToLineEnd(text);
        byte = SkipSpace(text);
    }
    if (IsSignOrDigit(byte)) {
        ReadFourNumbers(text, read);
    } else {
        ReadNamedLines(text, read);
    }
}

} // namespace

void ReadSettings(const char* path, SettingsText& text, SettingsRead& read) {
    read.bindings = DefaultBindings();
    read.reasonCount = 0;
    read.ignoredLinesNotListed = 0;
    read.state = OpenSettingsText(path, text);
    if (read.state == SettingsFileState::Read) {
        ReadText(text, read);
    } else {
        for (std::size_t control = 0; control < BindingCount; ++control) {
            NoteReason(read, SettingsReasonKind::NotOpened, control);
        }
    }
    CloseSettingsText(text);
}
