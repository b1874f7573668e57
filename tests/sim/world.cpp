#include "world.h"

#include "sim_host.h"

namespace {
constexpr std::uint64_t FrameMs = 10;
std::uint64_t frame = 0;
} // namespace

void WorldReset() {
    frame = 0;
}

void WorldRunCommand(const CommandInfo& /*command*/, const std::uint64_t* /*args*/,
                     std::uint64_t* /*result*/) {}

void WorldStepFrame() {
    ++frame;
}

std::uint64_t WorldTimeMs() {
    return frame * FrameMs;
}

std::uint64_t WorldFrame() {
    return frame;
}

std::uint64_t WorldWakeFrame(std::uint32_t milliseconds) {
    const std::uint64_t wakeTime = WorldTimeMs() + milliseconds;
    const std::uint64_t wake = (wakeTime + FrameMs - 1) / FrameMs;
    return wake > frame ? wake : frame + 1;
}
