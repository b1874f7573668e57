/*
 * Counts and prints the outcome of checks. The comparing and host-fault checks pass through Check,
 * which updates one tally shared by the whole process, and FinishChecks turns that tally into the
 * exit code. The tally is not reset here, so the totals cover the checks of all scenarios run in
 * one process.
 */
#include "e2e_checks.h"

#include <cinttypes>
#include <cstdio>

#include "sim_host.h"
#include "world.h"

namespace {

struct CheckTally {
    int passed = 0;
    int failed = 0;
    bool quiet = false;
};

CheckTally Tally;

// Texts from the plugin may hold anything; the log line keeps them on one line.
std::string Printable(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 would be negative and print with leading FF
        // digits; the cast makes it \xC3.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\r') {
            shown += "\\r";
        } else if (byte == '\n') {
            shown += "\\n";
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace

void Check(bool passed, const std::string& what, const std::string& detail) {
    if (passed) {
        ++Tally.passed;
        if (!Tally.quiet) {
            std::printf("  ok    %s\n", what.c_str());
        }
    } else {
        ++Tally.failed;
        std::printf("  FAIL  %s%s%s\n", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    }
    // Flushed after each check, so the lines so far are not lost in a buffer if the process dies
    // later.
    std::fflush(stdout);
}

void CheckEqual(std::int64_t actual, std::int64_t expected, const std::string& what) {
    char detail[96];
    // Two 64-bit values take at most 20 characters each, so the text fits in the 96 bytes with
    // room to spare.
    std::snprintf(detail, sizeof detail, "found %" PRId64 ", expected %" PRId64, actual, expected);
    Check(actual == expected, what, detail);
}

void CheckEqualText(const std::string& actual, const std::string& expected, const std::string& what) {
    Check(actual == expected, what,
          "found \"" + Printable(actual) + "\", expected \"" + Printable(expected) + "\"");
}

std::string QuotedList(const std::vector<std::string>& texts) {
    std::string listed;
    for (const std::string& text : texts) {
        listed += (listed.empty() ? "\"" : ", \"") + text + "\"";
    }
    return listed;
}

void CheckNoProtocolBreach() {
    Check(SimHost.protocolErrors.empty(), "no breach of the call protocol",
          SimHost.protocolErrors.empty() ? "" : SimHost.protocolErrors.front());
}

void CheckNoWorldMisuse() {
    Check(World.errors.empty(), "the world saw no misuse", World.errors.empty() ? "" : World.errors.front());
}

void ReportHostFaults() {
    for (const std::string& error : SimHost.protocolErrors) {
        Check(false, "no breach of the call protocol", error);
    }
    for (const std::string& error : World.errors) {
        Check(false, "the world saw no misuse", error);
    }
    // Clearing keeps a second call from counting the same faults again. It also means that
    // CheckNoProtocolBreach and CheckNoWorldMisuse see only what is recorded afterwards.
    SimHost.protocolErrors.clear();
    World.errors.clear();
}

void SetChecksQuiet(bool quiet) {
    Tally.quiet = quiet;
}

int FailedCheckCount() {
    return Tally.failed;
}

int FinishChecks(const char* scenario) {
    std::printf("%s: %d checks passed, %d failed\n", scenario, Tally.passed, Tally.failed);
    std::fflush(stdout);
    return Tally.failed == 0 && Tally.passed > 0 ? 0 : 1;
}
