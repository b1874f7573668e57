#include "log_file.h"

#include <cstdio>
#include <iterator>
#include <vector>

#include "e2e_checks.h"
#include "game_session.h"
#include "game_settings.h"

namespace {

constexpr char Header[] = "read controls from log HeliCrew-controls.txt";

// Splits on CR LF; any other line end stays inside its line, where the text checks find it.
std::vector<std::string> CrLfLines(const std::string& text, bool& endsWithLineEnd) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    // "a\r\nb" leaves start at 3 of 4, so "b" is added as an unended line; "a\r\n" leaves it at 3
    // of 3, and no empty line follows. An empty text gives no lines and still counts as ended.
    endsWithLineEnd = start == text.size();
    if (!endsWithLineEnd) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

bool OnlyCrLfLineEnds(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bounds tests guard the neighbour lookups at both ends of the text. In "\r\r\n" the
        // first CR counts as alone, because its next character is not LF.
        const bool crAlone = text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n');
        const bool lfAlone = text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
        if (crAlone || lfAlone) {
            return false;
        }
    }
    return true;
}

std::string BindingLine(const GameBinding& binding) {
    return std::string(binding.role) + " " + std::to_string(binding.control) + " " + binding.name;
}

} // namespace

std::string ReadWholeFile(const std::string& path) {
    std::string text;
    // Binary mode matters: text mode would turn CR LF into LF on reading, and the line-end checks
    // would fail on a correct log.
    std::FILE* file = _wfopen(WidePath(path).c_str(), L"rb");
    if (file == nullptr) {
        return text;
    }
    char block[4096];
    for (std::size_t got = std::fread(block, 1, sizeof block, file); got > 0;
         got = std::fread(block, 1, sizeof block, file)) {
        text.append(block, got);
    }
    std::fclose(file);
    return text;
}

bool FileExists(const std::string& path) {
    std::FILE* file = _wfopen(WidePath(path).c_str(), L"rb");
    if (file != nullptr) {
        std::fclose(file);
    }
    return file != nullptr;
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = _wfopen(WidePath(path).c_str(), L"wb");
    if (file == nullptr) {
        return;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

std::string ExpectedHeliCrewLog(const std::string& settingsPath) {
    std::string log = std::string(Header) + "\r\n";
    for (const GameBinding& binding : GameBindings) {
        log += BindingLine(binding) + "\r\n";
    }
    // HELICREW_VERSION has to expand to a string literal, as it is joined to its neighbours at
    // compile time.
    return log + "HeliCrew " HELICREW_VERSION "\r\nsettings " + settingsPath + ": read\r\n";
}

void CheckHeliCrewLog(const std::string& text, const std::string& settingsPath, const std::string& when) {
    bool endsWithLineEnd = false;
    const std::vector<std::string> lines = CrLfLines(text, endsWithLineEnd);
    const std::string prefix = when + ": ";
    // The header, a line per control, the release and the settings file.
    CheckEqual(static_cast<std::int64_t>(lines.size()),
               static_cast<std::int64_t>(std::size(GameBindings) + 3),
               prefix + "HeliCrew.log holds the five lines, the release and the settings file, nothing more");
    Check(endsWithLineEnd, prefix + "the last line ends with CR LF too");
    Check(OnlyCrLfLineEnds(text), prefix + "every line ends in CR LF, and no CR or LF stands alone");
    const std::vector<std::string> expected = LogLines(ExpectedHeliCrewLog(settingsPath));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        CheckEqualText(i < lines.size() ? lines[i] : "", expected[i],
                       prefix + "line " + std::to_string(i + 1) + " is \"" + expected[i] + "\"");
    }
}

std::vector<std::string> LogLines(const std::string& text) {
    bool endsWithLineEnd = false;
    return CrLfLines(text, endsWithLineEnd);
}

void PrintHeliCrewLog(const std::string& title, const std::string& text) {
    std::printf("  %s:\n", title.c_str());
    for (const std::string& line : LogLines(text)) {
        std::printf("    | %s\n", line.c_str());
    }
    std::fflush(stdout);
}
