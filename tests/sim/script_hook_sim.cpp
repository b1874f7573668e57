// The script hook's six functions as the simulated host answers them.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "host/script_hook.h"
#include "result_area.h"
#include "sim_host.h"

SimHostState SimHost;
int SimHostCallDepth = 0;

namespace {

// The command being assembled: nativeInit opens it, nativePush64 appends words and nativeCall
// closes it. After closing, hash and args keep their values until the next nativeInit or reset.
struct PendingCommand {
    bool open = false;
    std::uint64_t hash = 0;
    std::vector<std::uint64_t> args;
};

PendingCommand& Pending() {
    static PendingCommand pending;
    return pending;
}

// Records the breach and returns, so the caller decides whether to go on; a test finds the
// breaches in order in SimHost.protocolErrors.
void ProtocolError(const std::string& what) {
    SimHost.protocolErrors.push_back(what);
}

std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIX64, value);
    return text;
}

// Has to agree with the room promised to WorldRunCommand: 4 words, so nativeCall clears 32 bytes.
constexpr std::size_t ResultWords = 4;

// Kinds 'a' and 't' carry addresses, which may use all 64 bits; the words of other kinds must fit
// in the low half.
bool IsThirtyTwoBitKind(char kind) {
    return kind != 'a' && kind != 't';
}

// A wrong count returns at once, because the loop indexes args up to the expected count. Later
// breaches only clear the flag, so one call can report several of them.
bool CheckArguments(const CommandInfo& command, const std::vector<std::uint64_t>& args) {
    const std::size_t expected = std::strlen(command.arguments);
    if (args.size() != expected) {
        ProtocolError(std::string(command.name) + ": " + std::to_string(args.size()) + " arguments pushed, " +
                      std::to_string(expected) + " expected");
        return false;
    }
    bool good = true;
    for (std::size_t i = 0; i < expected; ++i) {
        const char kind = command.arguments[i];
        // A -1 pushed sign-extended arrives as 0xFFFFFFFFFFFFFFFF and is reported; pushed as
        // 0x00000000FFFFFFFF it passes, and TraceInt reads it back as -1.
        if (IsThirtyTwoBitKind(kind) && (args[i] >> 32) != 0) {
            ProtocolError(std::string(command.name) + ": argument " + std::to_string(i) +
                          " is not zero-extended (" + Hex(args[i]) + ")");
            good = false;
        }
        if (kind == 'b' && args[i] > 1) {
            ProtocolError(std::string(command.name) + ": BOOL argument " + std::to_string(i) + " is " +
                          Hex(args[i]));
            good = false;
        }
        if ((kind == 'a' || kind == 't') && args[i] == 0) {
            ProtocolError(std::string(command.name) + ": null address in argument " + std::to_string(i));
            good = false;
        }
    }
    return good;
}

// Needs arguments that CheckArguments accepted: the count then matches the kinds and no text
// pointer is null. The texts are copied because the plugin's buffers may have changed or gone by
// the time a test reads the trace.
std::vector<std::string> CopyTexts(const CommandInfo& command, const std::vector<std::uint64_t>& args) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (command.arguments[i] == 't') {
            texts.emplace_back(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(args[i])));
        }
    }
    return texts;
}

// The limit is tested before each step. From frame 10 with stopAtFrame 12 and a target of 20,
// frames 11 and 12 are reached and then it throws; with a target of 12 it returns normally, and a
// later wait that needs another frame throws.
void RunFramesUntil(std::uint64_t frame) {
    while (WorldFrame() < frame) {
        if (WorldFrame() >= SimHost.stopAtFrame) {
            throw SimScriptStopped{};
        }
        WorldStepFrame();
    }
}

} // namespace

void SimHostReset() {
    SimHost = SimHostState{};
    Pending() = PendingCommand{};
    // A reset between nativeInit and nativeCall would otherwise leave the page unreadable.
    UnlockResultArea();
}

void SimRunScript(std::uint64_t frames) {
    if (SimHost.registeredEntry == nullptr) {
        ProtocolError("SimRunScript: no script registered");
        return;
    }
    // The budget counts from the current frame, so a second run gets its full share: 100 frames
    // started at frame 250 stop at 350.
    SimHost.stopAtFrame = WorldFrame() + frames;
    try {
        SimHost.registeredEntry();
    } catch (const SimScriptStopped&) {
    }
    SimHost.stopAtFrame = UINT64_MAX;
}

extern "C" {

void scriptRegister(void* module, void (*entry)()) {
    ++SimHost.registerCount;
    SimHost.registeredModule = module;
    SimHost.registeredEntry = entry;
}

void scriptUnregister(void* module) {
    ++SimHost.unregisterCount;
    SimHost.unregisteredModule = module;
}

void scriptWait(std::uint32_t milliseconds) {
    // The guard's destructor also runs when SimScriptStopped passes through, so the call depth is
    // back at its former value afterwards.
    const SimHostCall hostCall;
    if (Pending().open) {
        ProtocolError("scriptWait inside an open host command");
    }
    TraceEntry entry{};
    entry.waitMs = milliseconds;
    entry.timeMs = WorldTimeMs();
    // Recorded before any frame runs, so the wait is in the trace even if it ends the script. Its
    // null command marks it as a wait.
    SimHost.trace.push_back(entry);
    // With a handler set, neither the frames nor the stopAtFrame limit are handled here.
    if (SimHost.waitHandler != nullptr) {
        SimHost.waitHandler(milliseconds);
        return;
    }
    RunFramesUntil(WorldWakeFrame(milliseconds));
}

void nativeInit(std::uint64_t hash) {
    const SimHostCall hostCall;
    if (Pending().open) {
        ProtocolError("nativeInit(" + Hex(hash) + ") while " + Hex(Pending().hash) + " is still open");
    }
    // After a breach the new command still replaces the unfinished one, whose pushed words are
    // dropped.
    Pending().open = true;
    Pending().hash = hash;
    Pending().args.clear();
    LockResultArea();
}

void nativePush64(std::uint64_t word) {
    const SimHostCall hostCall;
    if (!Pending().open) {
        ProtocolError("nativePush64 without nativeInit");
        return;
    }
    Pending().args.push_back(word);
}

std::uint64_t* nativeCall() {
    const SimHostCall hostCall;
    // Must come before the memset, which would fault on the locked page.
    UnlockResultArea();
    std::uint64_t* result = ResultArea();
    // Cleared ahead of the checks, so a rejected call answers zeros and not the previous command's
    // result.
    std::memset(result, 0, ResultWords * sizeof(std::uint64_t));
    if (!Pending().open) {
        ProtocolError("nativeCall without nativeInit");
        return result;
    }
    Pending().open = false;
    const CommandInfo* command = FindCommand(Pending().hash);
    if (command == nullptr) {
        ProtocolError("unknown command hash " + Hex(Pending().hash));
        return result;
    }
    if (!CheckArguments(*command, Pending().args)) {
        return result;
    }
    // Reached only by known commands with valid arguments; rejected ones appear in protocolErrors
    // but not in the trace.
    TraceEntry entry{};
    entry.command = command;
    entry.args = Pending().args;
    entry.texts = CopyTexts(*command, entry.args);
    entry.timeMs = WorldTimeMs();
    WorldRunCommand(*command, entry.args.data(), result);
    entry.result = result[0];
    SimHost.trace.push_back(std::move(entry));
    return result;
}

} // extern "C"

std::int32_t TraceInt(const TraceEntry& entry, std::size_t index) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.args.at(index)));
}

// Reinterprets the low 32 bits as a float without converting: 0x3F800000 gives 1.0. An index past
// the arguments throws std::out_of_range.
float TraceFloat(const TraceEntry& entry, std::size_t index) {
    const std::uint32_t bits = static_cast<std::uint32_t>(entry.args.at(index));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string FormatTraceFloat(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string FormatTraceHash(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08" PRIX32, value);
    return text;
}

std::string FormatTraceEntry(const TraceEntry& entry) {
    if (entry.command == nullptr) {
        return "scriptWait(" + std::to_string(entry.waitMs) + ")";
    }
    std::string text = std::string(entry.command->name) + "(";
    // Counts text arguments only, since texts skips the other kinds: with kinds "itt", arguments 1
    // and 2 take texts 0 and 1.
    std::size_t textIndex = 0;
    for (std::size_t i = 0; i < entry.args.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        switch (entry.command->arguments[i]) {
        case 'f':
            text += FormatTraceFloat(TraceFloat(entry, i));
            break;
        case 'x':
            text += FormatTraceHash(static_cast<std::uint32_t>(entry.args[i]));
            break;
        // The address itself is left out, as it can differ from run to run.
        case 'a':
            text += "&var";
            break;
        case 't':
            // Cut to at most 56 bytes; a shorter text stays whole.
            text += '"' + entry.texts.at(textIndex++).substr(0, 56) + '"';
            break;
        default:
            text += std::to_string(TraceInt(entry, i));
            break;
        }
    }
    return text + ")";
}

// A start at or past the end of the trace gives an empty list.
std::vector<std::string> TraceNames(std::size_t from) {
    std::vector<std::string> names;
    for (std::size_t i = from; i < SimHost.trace.size(); ++i) {
        const TraceEntry& entry = SimHost.trace[i];
        names.push_back(entry.command ? entry.command->name
                                      : "scriptWait(" + std::to_string(entry.waitMs) + ")");
    }
    return names;
}

std::vector<TraceEntry> TraceOf(const char* commandName) {
    std::vector<TraceEntry> entries;
    for (const TraceEntry& entry : SimHost.trace) {
        if (entry.command != nullptr && std::strcmp(entry.command->name, commandName) == 0) {
            entries.push_back(entry);
        }
    }
    return entries;
}
