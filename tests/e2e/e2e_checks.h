// The scenarios' checks: each prints one line as it is made, so that a CI log reads as a list
// of what was found, with every failure spelled out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Prints "  ok    what" or "  FAIL  what: detail". While quiet, only failures are printed.
void Check(bool passed, const std::string& what, const std::string& detail = "");
// Check with the two values in the detail when they differ.
void CheckEqual(std::int64_t actual, std::int64_t expected, const std::string& what);
void CheckEqualText(const std::string& actual, const std::string& expected, const std::string& what);

// Texts for a check's detail: "\"a\", \"b\"".
std::string QuotedList(const std::vector<std::string>& texts);

// The simulated host's own records of the plugin's conduct: no breach of the call protocol
// (SimHost.protocolErrors), no misuse of the host seen by the world (World.errors). Each detail
// names the first.
void CheckNoProtocolBreach();
void CheckNoWorldMisuse();
// Fails a check for every breach of the call protocol and every misuse of the host recorded so
// far, then forgets them; silent when there is none. Run before a world is discarded and at the
// end of a scenario, so that no world's faults go unjudged.
void ReportHostFaults();

// Quiet checks print only their failures (the demo's narration keeps the screen for itself).
void SetChecksQuiet(bool quiet);

// How many checks failed so far.
int FailedCheckCount();

// Prints "<scenario>: N checks passed, M failed" and answers the process exit code: 0 when
// every check passed, 1 otherwise (also when no check was made at all).
int FinishChecks(const char* scenario);
