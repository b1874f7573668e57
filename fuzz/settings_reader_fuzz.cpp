// Fuzzing of the settings reader through the whole start-up step: any bytes as the settings
// file, and well-formed numbers before noise. The bindings must be those of a plain reading of
// the rules (and, for well-formed numbers, those numbers), and the log must hold exactly the
// header and the four lines that agree with the bindings, the release and settings lines, and
// one line for each binding that the plain reading took nothing for.
//
// Input: [mode][bytes...]. Mode bit 0 clear: the bytes are the file. Set: up to four numbers,
// each from 5 bytes (a 32-bit value, then its spelling: white space before it, a plus sign,
// leading zeros), then a space and the rest of the bytes as noise.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "config/control_names.h"
#include "config/key_bindings.h"
#include "config/settings.h"
#include "fuzz_target.h"
#include "sim_platform.h"
#include "test_files.h"
#include "test_seams.h"

namespace {

namespace fs = std::filesystem;

// What a start finds in the bindings before it reads: distinct from 0, so that a binding kept
// is told from one read as 0.
constexpr std::int32_t Before[4] = {11, 22, 33, 44};
constexpr const char* Labels[4] = {"rappel", "weapon change", "land", "delete"};
constexpr char TextEnd = 0x1A;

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

// The rules read plainly over the whole text: a UTF-8 byte-order mark at its start is left out;
// it ends at the first Ctrl-Z; each read skips white space, takes a sign and digits; no digit
// gives 0, too large a value its limit, and both fail every later read, as does the end of the
// text. Answers how many bindings took their number from the text.
int ReferenceRead(std::string_view file, std::int32_t (&bindings)[4]) {
    if (file.starts_with("\xEF\xBB\xBF")) {
        file.remove_prefix(3);
    }
    const std::string_view text = file.substr(0, std::min(file.find(TextEnd), file.size()));
    std::size_t at = 0;
    int taken = 0;
    for (std::int32_t& binding : bindings) {
        while (at < text.size() && IsSpace(text[at])) {
            ++at;
        }
        if (at == text.size()) {
            return taken;
        }
        const bool negative = text[at] == '-';
        if (text[at] == '+' || text[at] == '-') {
            ++at;
        }
        const std::size_t digits = at;
        std::int64_t value = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            value = std::min<std::int64_t>(value * 10 + (text[at] - '0'), std::int64_t{1} << 40);
        }
        const std::int64_t signedValue = negative ? -value : value;
        if (at == digits) {
            binding = 0;
            return taken;
        }
        if (signedValue > INT32_MAX || signedValue < INT32_MIN) {
            binding = negative ? INT32_MIN : INT32_MAX;
            return taken;
        }
        binding = static_cast<std::int32_t>(signedValue);
        ++taken;
    }
    return taken;
}

struct WellFormed {
    std::string file;
    std::int32_t values[4];
    bool complete; // all four numbers were built
};

WellFormed BuildWellFormed(const std::uint8_t* data, std::size_t size) {
    static constexpr const char* Spaces[4] = {" ", "\r\n", "\t", "\v\f \n"};
    WellFormed built{};
    std::size_t at = 0;
    std::size_t count = 0;
    for (; count < 4 && size - at >= 5; ++count, at += 5) {
        std::int32_t value;
        std::memcpy(&value, data + at, sizeof value);
        const std::uint8_t spelling = data[at + 4];
        built.values[count] = value;
        built.file += count == 0 && (spelling & 4) != 0 ? "" : Spaces[spelling & 3];
        const std::string digits = std::to_string(value);
        const bool negative = value < 0;
        built.file += negative ? "-" : (spelling & 8) != 0 ? "+" : "";
        built.file += std::string(spelling >> 6, '0');
        built.file += negative ? digits.substr(1) : digits;
    }
    built.complete = count == 4;
    built.file += ' ';
    built.file.append(reinterpret_cast<const char*>(data + at), size - at);
    return built;
}

// The header and the four binding lines, then the release and the settings file.
std::string ExpectedStartLines(const std::int32_t (&bindings)[4], const std::string& header) {
    std::string log = header;
    for (int i = 0; i < 4; ++i) {
        log += std::string(Labels[i]) + " " + std::to_string(bindings[i]) + " " +
               ControlName(bindings[i]).text + "\r\n";
    }
    return log + "HeliCrew " HELICREW_VERSION "\r\nsettings " + Utf8(Folder() / "HeliCrew.ini") +
           ": read\r\n";
}

// The lines after the start lines: one per binding from the first that took nothing on, each
// naming its binding and ending with the value it has and that value's name.
bool ReasonLinesFit(std::string_view lines, int taken, const std::int32_t (&bindings)[4]) {
    for (int i = taken; i < 4; ++i) {
        const std::size_t end = lines.find("\r\n");
        const std::string_view line = lines.substr(0, end);
        const std::string ending =
            ", so it is " + std::to_string(bindings[i]) + " " + ControlName(bindings[i]).text;
        if (end == std::string_view::npos || !line.starts_with(std::string(Labels[i]) + ": ") ||
            !line.ends_with(ending)) {
            return false;
        }
        lines.remove_prefix(end + 2);
    }
    return lines.empty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool wellFormed = (data[0] & 1) != 0;
    const WellFormed built = wellFormed ? BuildWellFormed(data + 1, size - 1) : WellFormed{};
    const std::string file =
        wellFormed ? built.file : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    {
        std::ofstream settings(Folder() / "HeliCrew.ini", std::ios::binary | std::ios::trunc);
        settings.write(file.data(), static_cast<std::streamsize>(file.size()));
    }

    SimPlatform::Reset();
    SimPlatform::SetModulePath(Utf8(Folder() / "HeliCrew.asi"));
    ResetConfigState();
    KeyBindings = {Before[0], Before[1], Before[2], Before[3]};
    LoadSettings(nullptr);
    const std::int32_t read[4] = {KeyBindings.rappelControl, KeyBindings.weaponChangeControl,
                                  KeyBindings.landControl, KeyBindings.deleteControl};
    ResetConfigState();

    std::int32_t expected[4] = {Before[0], Before[1], Before[2], Before[3]};
    const int taken = ReferenceRead(file, expected);
    Check(std::memcmp(read, expected, sizeof read) == 0,
          "the bindings differ from a plain reading of the rules");
    if (built.complete) {
        Check(std::memcmp(read, built.values, sizeof read) == 0,
              "well-formed numbers were not read as written");
    }

    const std::string log = ReadWholeFile(Folder() / "HeliCrew.log").value_or("");
    const std::size_t headerEnd = log.find("\r\n");
    Check(log.rfind("read controls from log ", 0) == 0 && headerEnd != std::string::npos,
          "the log does not begin with its header line");
    const std::string startLines = ExpectedStartLines(read, log.substr(0, headerEnd + 2));
    Check(log.starts_with(startLines),
          "the log's binding, release or settings lines do not agree with the start");
    Check(ReasonLinesFit(std::string_view(log).substr(std::min(startLines.size(), log.size())), taken, read),
          "the log does not explain each binding not taken, and only those");
    return 0;
}
