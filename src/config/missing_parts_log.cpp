#include "config/missing_parts_log.h"

#include <cstddef>
#include <string_view>

#include "config/log_stream.h"

namespace {

constexpr auto PartCount = static_cast<std::size_t>(GamePart::Count);

struct PartLine {
    std::string_view name;
    std::string_view loss;
};

constexpr PartLine PartLines[PartCount] = {
    {"entity lookup", "only helicopters that allow rappelling by themselves can be used, and helicopter "
                      "weapons cannot be changed"},
    {"rappel permission", "only helicopters that allow rappelling by themselves can be used"},
    {"weapon-info table", "cannons cannot be told from rockets: every helicopter weapon is announced and "
                          "fired as rockets"},
    {"weapon list", "helicopter weapons cannot be changed"},
};

// The parts this start has logged.
struct PartsLoggedRecord {
    bool logged[PartCount];
};

PartsLoggedRecord PartsLogged;

} // namespace

void LogNotInThisGame(GamePart part) {
    const auto index = static_cast<std::size_t>(part);
    if (index >= PartCount || PartsLogged.logged[index]) {
        return;
    }
    PartsLogged.logged[index] = true;
    WriteLogLine({"not found in this game: ", PartLines[index].name, "; ", PartLines[index].loss});
}

void ForgetPartsNotInThisGame() {
    PartsLogged = PartsLoggedRecord{};
}
