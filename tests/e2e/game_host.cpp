// The host executable of the end-to-end tests: a stand-in for the game process. It carries the
// code patterns in its own image (host_filler.S before tests/sim/host_image.S), loads the
// stand-in script hook and the real plugin, and runs one scenario, named on its command line.
#include <cstdio>
#include <cstring>

#include "e2e_checks.h"
#include "game_session.h"
#include "narration.h"
#include "scenarios.h"
#include "windows_api.h"
#include "world.h"

namespace {

struct Scenario {
    const char* name;
    void (*run)();
};

constexpr Scenario Scenarios[] = {
    {"lifecycle", RunLifecycleScenario},
    {"settings", RunSettingsScenario},
    {"settings_change", RunSettingsChangeScenario},
    {"paths", RunPathsScenario},
    {"probes", RunProbesScenario},
    {"unsupported", RunUnsupportedScenario},
    {"allocations", RunAllocationsScenario},
    {"hammer", RunHammerScenario},
    {"flight", RunFlightScenario},
};

// A fault anywhere in the process, the plugin included, ends the run with a plain report
// instead of Wine's crash dialog text.
long __stdcall ReportCrash(WinExceptionPointers* pointers) {
    const WinExceptionRecord* record = pointers->record;
    std::printf("  FAIL  the game crashed: exception 0x%08X at %p%s", record->code, record->address,
                IsInPluginImage(record->address) ? " (inside HeliCrew.asi)" : "");
    if (record->code == WinExceptionAccessViolation && record->parameterCount >= 2) {
        std::printf(", %s address 0x%llx", record->information[0] == 0 ? "reading" : "writing",
                    static_cast<unsigned long long>(record->information[1]));
    }
    std::printf("\n");
    std::fflush(stdout);
    ExitProcess(3);
    return WinExceptionExecuteHandler;
}

// Whatever a scenario plays, the plugin must never throw anyone out of a seat.
void CheckNobodyThrownOut() {
    Check(World.pushOuts.empty(), "nobody was thrown out of a seat",
          World.pushOuts.empty()
              ? ""
              : WorldEntityName(World.pushOuts.front().ped) + " by " + World.pushOuts.front().command);
}

const Scenario* FindScenario(const char* name) {
    for (const Scenario& scenario : Scenarios) {
        if (std::strcmp(scenario.name, name) == 0) {
            return &scenario;
        }
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    SetUnhandledExceptionFilter(ReportCrash);
    const Scenario* scenario = argc > 1 ? FindScenario(argv[1]) : nullptr;
    if (scenario == nullptr) {
        std::printf("usage: game_host.exe "
                    "lifecycle|settings|settings_change|paths|probes|unsupported|allocations|hammer|"
                    "flight "
                    "[--narrate]\n");
        return 2;
    }
    const bool narrate = argc > 2 && std::strcmp(argv[2], "--narrate") == 0;
    SetChecksQuiet(narrate);
    StartNarration(narrate);
    std::printf("%s\n", scenario->name);
    scenario->run();
    CheckNobodyThrownOut();
    ReportHostFaults();
    return FinishChecks(scenario->name);
}
