// Fuzzing of the settings reader through the whole start-up step: any bytes as the settings
// file, well-formed numbers before noise, and well-formed named lines before noise, each as
// bytes or in UTF-16. The bindings and the whole log must be those of a plain reading of the
// rules over the whole text (and, for what was built well-formed, the values written).
//
// Input: [mode][bytes...]. Mode bits 0-1: 0 or 3, the bytes are the file; 1, up to four
// numbers, each from 5 bytes (a 32-bit value, then its spelling: white space before it, a plus
// sign, leading zeros), then a space and the rest of the bytes as noise; 2, up to eight named
// lines, each from 6 bytes (which control, a 32-bit value, its spelling: the name's case, '_'
// for a space, spaces around '=', the value as a control's name), then the rest as noise in a
// comment line. Bit 2: the file in UTF-16 with its byte-order mark, bit 3 choosing big-endian.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/control_names.h"
#include "config/key_bindings.h"
#include "config/settings.h"
#include "fuzz_target.h"
#include "sim_platform.h"
#include "test_files.h"
#include "test_seams.h"

namespace {

namespace fs = std::filesystem;

constexpr char TextEnd = 0x1A;
constexpr std::size_t QuoteLength = 64;
constexpr std::size_t LinesListed = 16;

// A folder of its own, the current directory while the target runs, removed at exit.
struct CurrentFolder {
    ScratchFolder folder{"helicrew-settings-fuzz-"};
    CurrentFolder() { folder.Enter(); }
};

const fs::path& Folder() {
    static CurrentFolder current;
    return current.folder.Path();
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The file's text as UTF-8: a UTF-8 byte-order mark left out, UTF-16 (by its mark) decoded,
// anything that is no character as U+FFFD; then cut at its first Ctrl-Z.
std::string Text(std::string_view file) {
    std::string text;
    const bool little = file.starts_with("\xFF\xFE");
    if (!little && !file.starts_with("\xFE\xFF")) {
        text = file.substr(file.starts_with("\xEF\xBB\xBF") ? 3 : 0);
    } else {
        const auto unitAt = [&](std::size_t at) {
            const auto a = static_cast<std::uint8_t>(file[at]);
            const auto b = static_cast<std::uint8_t>(file[at + 1]);
            return little ? std::uint32_t{a} | std::uint32_t{b} << 8 : std::uint32_t{a} << 8 | b;
        };
        const auto append = [&](std::uint32_t c) {
            if (c < 0x80) {
                text += static_cast<char>(c);
            } else if (c < 0x800) {
                text += {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 0x3F))};
            } else if (c < 0x10000) {
                text += {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 0x3F)),
                         static_cast<char>(0x80 | (c & 0x3F))};
            } else {
                text += {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                         static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
            }
        };
        std::size_t at = 2;
        for (; at + 2 <= file.size(); at += 2) {
            const std::uint32_t u = unitAt(at);
            const bool pair = u >= 0xD800 && u <= 0xDBFF && at + 4 <= file.size() &&
                              unitAt(at + 2) >= 0xDC00 && unitAt(at + 2) <= 0xDFFF;
            if (pair) {
                append(0x10000 + ((u - 0xD800) << 10) + (unitAt(at + 2) - 0xDC00));
                at += 2;
            } else {
                append(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
            }
        }
        if (at < file.size()) {
            append(0xFFFD);
        }
    }
    return text.substr(0, std::min(text.find(TextEnd), text.size()));
}

// As the log quotes it: in double quotes, bytes outside printable ASCII as \xNN, at most 64
// bytes and "..." when there was more.
std::string Quoted(std::string_view quote) {
    std::string text = "\"";
    for (const char c : quote.substr(0, QuoteLength)) {
        const auto byte = static_cast<std::uint8_t>(c);
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        text += byte >= 0x20 && byte < 0x7F ? std::string(1, c) : std::string(escaped);
    }
    return text + (quote.size() > QuoteLength ? "...\"" : "\"");
}

std::string_view RestOfLine(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && !IsLineEnd(text[end])) {
        ++end;
    }
    return text.substr(at, end - at);
}

// A whole number, alone: its value, or why not.
struct NumberRead {
    bool digits;
    bool fits;
    std::int32_t value;
};

NumberRead ReadNumber(std::string_view text, std::size_t& at) {
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        ++at;
    }
    const std::size_t first = at;
    std::int64_t magnitude = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        magnitude = std::min<std::int64_t>(magnitude * 10 + (text[at] - '0'), std::int64_t{1} << 40);
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    const bool fits = value >= INT32_MIN && value <= INT32_MAX;
    return {at > first, fits, fits ? static_cast<std::int32_t>(value) : 0};
}

// What a plain reading gives: the controls, and the reason lines up to the ones about numbers
// of no control and shared controls.
struct Reading {
    KeyBindingsRecord bindings;
    std::vector<std::string> reasons;
};

std::string ValueText(std::int32_t value) {
    return std::to_string(value) + " " + ControlName(value).text;
}

std::string KeptLine(const Reading& reading, std::size_t control, const std::string& why) {
    return std::string(BindingRows[control].label) + ": " + why + ", so it is " +
           ValueText(reading.bindings.*BindingRows[control].field);
}

// The four numbers: the reason lines need the controls' final values, so they are made last.
void ReadFourNumbers(std::string_view text, std::size_t at, Reading& reading) {
    std::vector<std::pair<std::size_t, std::string>> notTaken;
    std::string later;
    for (std::size_t control = 0; control < BindingCount; ++control) {
        if (!later.empty()) {
            notTaken.push_back({control, later});
            continue;
        }
        while (at < text.size() && IsSpace(text[at])) {
            ++at;
        }
        if (at == text.size()) {
            later = "the settings end before its number";
            notTaken.push_back({control, later});
            continue;
        }
        const std::size_t start = at;
        const NumberRead number = ReadNumber(text, at);
        const std::string quote = Quoted(RestOfLine(text, start));
        if (!number.digits) {
            notTaken.push_back({control, "no number at " + quote});
        } else if (!number.fits) {
            notTaken.push_back({control, "a number too large for a control at " + quote});
        } else if (at < text.size() && !IsSpace(text[at])) {
            notTaken.push_back({control, "text right after the number at " + quote});
        } else {
            reading.bindings.*BindingRows[control].field = number.value;
            continue;
        }
        later = "reading stopped at an earlier number";
    }
    for (const auto& [control, why] : notTaken) {
        reading.reasons.push_back(KeptLine(reading, control, why));
    }
}

std::optional<std::int32_t> ControlNamed(std::string_view name) {
    for (std::int32_t id = 0; id < ControlCount; ++id) {
        const std::string_view row = ControlNameTable[id];
        const std::string_view rowName = row.substr(0, row.find(' '));
        if (rowName.size() == name.size() &&
            std::equal(name.begin(), name.end(), rowName.begin(),
                       [](char a, char b) { return Lower(a) == Lower(b); })) {
            return id;
        }
    }
    return std::nullopt;
}

std::size_t ControlLabelled(std::string name) {
    for (char& c : name) {
        c = IsSpace(c) ? ' ' : c == '_' ? ' ' : Lower(c);
    }
    for (std::size_t control = 0; control < BindingCount; ++control) {
        if (name == BindingRows[control].label) {
            return control;
        }
    }
    return BindingCount;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The named lines, line by line; an ignored line's reason needs its control's final value.
void ReadNamedLines(std::string_view text, std::size_t at, Reading& reading) {
    struct Ignored {
        std::size_t control; // BindingCount: an unknown name
        std::string why;
    };
    std::vector<Ignored> ignored;
    bool named[BindingCount] = {};
    while (at < text.size()) {
        std::string_view line = RestOfLine(text, at);
        at += line.size() + (at + line.size() < text.size() ? 1 : 0);
        while (!line.empty() && IsSpace(line.front())) {
            line.remove_prefix(1);
        }
        if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[') {
            continue;
        }
        const std::size_t equals = line.find('=');
        const std::size_t control = equals == std::string_view::npos
                                        ? BindingCount
                                        : ControlLabelled(std::string(Trimmed(line.substr(0, equals))));
        if (control == BindingCount) {
            ignored.push_back({BindingCount, "unknown name at " + Quoted(line)});
            continue;
        }
        named[control] = true;
        const std::string_view value = Trimmed(line.substr(equals + 1));
        std::size_t end = 0;
        const bool numeric = !value.empty() && (value[0] == '+' || value[0] == '-' || IsDigit(value[0]));
        const NumberRead number = numeric ? ReadNumber(value, end) : NumberRead{};
        const std::optional<std::int32_t> byName = numeric ? std::nullopt : ControlNamed(value);
        if (numeric && number.digits && end == value.size() && number.fits) {
            reading.bindings.*BindingRows[control].field = number.value;
        } else if (numeric && number.digits && end == value.size()) {
            ignored.push_back({control, "a number too large for a control at " + Quoted(line)});
        } else if (byName) {
            reading.bindings.*BindingRows[control].field = *byName;
        } else {
            ignored.push_back({control, "neither a number nor a control name at " + Quoted(line)});
        }
    }
    for (std::size_t i = 0; i < std::min(ignored.size(), LinesListed); ++i) {
        reading.reasons.push_back(ignored[i].control == BindingCount
                                      ? ignored[i].why + ": the line is ignored"
                                      : KeptLine(reading, ignored[i].control, ignored[i].why));
    }
    if (ignored.size() > LinesListed) {
        reading.reasons.push_back(std::to_string(ignored.size() - LinesListed) + " more lines are ignored");
    }
    for (std::size_t control = 0; control < BindingCount; ++control) {
        if (!named[control]) {
            reading.reasons.push_back(KeptLine(reading, control, "the settings do not name it"));
        }
    }
}

Reading ReferenceRead(std::string_view file) {
    Reading reading{DefaultBindings(), {}};
    const std::string text = Text(file);
    std::size_t at = 0;
    for (;;) {
        while (at < text.size() && IsSpace(text[at])) {
            ++at;
        }
        if (at == text.size() || (text[at] != ';' && text[at] != '#' && text[at] != '[')) {
            break;
        }
        at += RestOfLine(text, at).size();
    }
    const bool numbers = at < text.size() && (text[at] == '+' || text[at] == '-' || IsDigit(text[at]));
    if (numbers) {
        ReadFourNumbers(text, at, reading);
    } else {
        ReadNamedLines(text, at, reading);
    }
    return reading;
}

// The lines after the reasons: each control on a number no control has, then each number that
// two or more controls share.
std::vector<std::string> NumberLines(const KeyBindingsRecord& bindings) {
    std::vector<std::string> lines;
    std::vector<std::int32_t> values;
    for (const BindingRow& row : BindingRows) {
        values.push_back(bindings.*row.field);
        if (bindings.*row.field < 0 || bindings.*row.field >= ControlCount) {
            lines.push_back(std::string(row.label) + " " + std::to_string(bindings.*row.field) +
                            ": no control of the game has that number");
        }
    }
    for (std::size_t first = 0; first < values.size(); ++first) {
        if (std::find(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(first), values[first]) !=
            values.begin() + static_cast<std::ptrdiff_t>(first)) {
            continue;
        }
        std::vector<std::string> labels;
        for (std::size_t i = first; i < values.size(); ++i) {
            if (values[i] == values[first]) {
                labels.push_back(BindingRows[i].label);
            }
        }
        if (labels.size() < 2) {
            continue;
        }
        std::string line;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            line += (i == 0 ? "" : i + 1 == labels.size() ? " and " : ", ") + labels[i];
        }
        lines.push_back(line + " share one control: " + ValueText(values[first]));
    }
    return lines;
}

struct Built {
    std::string file;
    std::vector<std::int32_t> values; // what each control must be, in the order of BindingRows
    bool complete;                    // the values are known
};

Built BuildNumbers(const std::uint8_t* data, std::size_t size) {
    static constexpr const char* Spaces[4] = {" ", "\r\n", "\t", "\v\f \n"};
    Built built{};
    std::size_t at = 0;
    std::size_t count = 0;
    for (; count < BindingCount && size - at >= 5; ++count, at += 5) {
        std::int32_t value;
        std::memcpy(&value, data + at, sizeof value);
        const std::uint8_t spelling = data[at + 4];
        built.values.push_back(value);
        built.file += count == 0 && (spelling & 4) != 0 ? "" : Spaces[spelling & 3];
        const std::string digits = std::to_string(value);
        const bool negative = value < 0;
        built.file += negative ? "-" : (spelling & 8) != 0 ? "+" : "";
        built.file += std::string(spelling >> 6, '0');
        built.file += negative ? digits.substr(1) : digits;
    }
    built.complete = count == BindingCount;
    built.file += ' ';
    built.file.append(reinterpret_cast<const char*>(data + at), size - at);
    return built;
}

std::string Spelt(std::string_view name, std::uint8_t spelling) {
    std::string spelt(name);
    for (std::size_t i = 0; i < spelt.size(); ++i) {
        if (spelt[i] == ' ' && (spelling & 1) != 0) {
            spelt[i] = '_';
        } else if ((spelling >> (1 + i % 3) & 1) != 0) {
            spelt[i] = static_cast<char>(spelt[i] >= 'a' && spelt[i] <= 'z'   ? spelt[i] - 'a' + 'A'
                                         : spelt[i] >= 'A' && spelt[i] <= 'Z' ? spelt[i] - 'A' + 'a'
                                                                              : spelt[i]);
        }
    }
    return spelt;
}

// Named lines; a later line for a control wins, so the values known are the last ones given.
Built BuildNamed(const std::uint8_t* data, std::size_t size) {
    Built built{};
    KeyBindingsRecord values = DefaultBindings();
    std::size_t at = 0;
    for (std::size_t count = 0; count < 8 && size - at >= 6; ++count, at += 6) {
        const BindingRow& row = BindingRows[data[at] % BindingCount];
        std::int32_t value;
        std::memcpy(&value, data + at + 1, sizeof value);
        const std::uint8_t spelling = data[at + 5];
        const bool asName = (spelling & 0x40) != 0 && value >= 0 && value < ControlCount;
        built.file += (spelling & 0x10) != 0 ? "  " : "";
        built.file += Spelt(row.label, spelling) + ((spelling & 0x20) != 0 ? " = " : "=");
        built.file += asName ? Spelt(ControlName(value).text, static_cast<std::uint8_t>(spelling >> 1))
                             : std::to_string(value);
        built.file += (spelling & 0x80) != 0 ? "\r\n" : "\n";
        values.*row.field = value;
    }
    for (const BindingRow& row : BindingRows) {
        built.values.push_back(values.*row.field);
    }
    // The noise as a comment, its line ends made spaces, so that no line of it gives a value.
    built.complete = true;
    built.file += "; ";
    for (std::size_t i = at; i < size; ++i) {
        built.file += IsLineEnd(static_cast<char>(data[i])) ? ' ' : static_cast<char>(data[i]);
    }
    return built;
}

// The bytes as UTF-16 after the mark: each byte one unit, noise and non-ASCII bytes included,
// so that any text the builders make survives the trip.
std::string AsUtf16(std::string_view bytes, bool bigEndian) {
    std::string file = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : bytes) {
        file += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return file;
}

std::string ExpectedLog(const std::string& header, const Reading& reading) {
    std::string log = header;
    for (const BindingRow& row : BindingRows) {
        log += std::string(row.label) + " " + ValueText(reading.bindings.*row.field) + "\r\n";
    }
    log += "HeliCrew " HELICREW_VERSION "\r\nsettings " + Utf8(Folder() / "HeliCrew.ini") + ": read\r\n";
    for (const std::string& line : reading.reasons) {
        log += line + "\r\n";
    }
    for (const std::string& line : NumberLines(reading.bindings)) {
        log += line + "\r\n";
    }
    return log;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    const int builder = mode & 3;
    const Built built =
        builder == 1   ? BuildNumbers(data + 1, size - 1)
        : builder == 2 ? BuildNamed(data + 1, size - 1)
                       : Built{std::string(reinterpret_cast<const char*>(data + 1), size - 1), {}, false};
    // Only built text keeps its meaning in UTF-16: arbitrary bytes are tried as they are.
    const bool utf16 = (mode & 4) != 0 && builder != 0 && builder != 3;
    const std::string file = utf16 ? AsUtf16(built.file, (mode & 8) != 0) : built.file;
    {
        std::ofstream settings(Folder() / "HeliCrew.ini", std::ios::binary | std::ios::trunc);
        settings.write(file.data(), static_cast<std::streamsize>(file.size()));
    }

    SimPlatform::Reset();
    SimPlatform::SetModulePath(Utf8(Folder() / "HeliCrew.asi"));
    ResetConfigState();
    // What an earlier start left: nothing of it may stay.
    for (const BindingRow& row : BindingRows) {
        KeyBindings.*row.field = 11;
    }
    LoadSettings(nullptr);
    std::vector<std::int32_t> read;
    for (const BindingRow& row : BindingRows) {
        read.push_back(KeyBindings.*row.field);
    }
    ResetConfigState();

    const Reading reference = ReferenceRead(file);
    std::vector<std::int32_t> expected;
    for (const BindingRow& row : BindingRows) {
        expected.push_back(reference.bindings.*row.field);
    }
    Check(read == expected, "the bindings differ from a plain reading of the rules");
    if (built.complete) {
        Check(read == built.values, "well-formed numbers or lines were not read as written");
    }

    const std::string log = ReadWholeFile(Folder() / "HeliCrew.log").value_or("");
    const std::size_t headerEnd = log.find("\r\n");
    Check(log.rfind("read controls from log ", 0) == 0 && headerEnd != std::string::npos,
          "the log does not begin with its header line");
    Check(log == ExpectedLog(log.substr(0, headerEnd + 2), reference),
          "the log differs from the one a plain reading of the rules gives");
    return 0;
}
