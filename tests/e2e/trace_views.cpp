/*
 * Reads SimHost.trace through index ranges that include begin and exclude end, and never changes
 * it. A slice's bounds or an index from FindCommandFrom can start a count, a rendering or a
 * search. MissingInOrder compares whole rendered entries, so its expected texts are put together
 * by CallText from pieces that Int, Flt and Hash format, the last two with the trace's own
 * formatters.
 */
#include "trace_views.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::vector<std::string> TraceNamesIn(std::size_t begin, std::size_t end) {
    std::vector<std::string> names = TraceNames(begin);
    // TraceNames runs on past end, so the list is cut to the range's length: begin 5 and end 8
    // keep at most 3 names. The inner min makes a reversed range empty instead of letting the
    // unsigned subtraction wrap.
    names.resize(std::min(names.size(), end - std::min(begin, end)));
    return names;
}

std::vector<std::string> SliceNames(const ScriptSlice& slice) {
    return TraceNamesIn(slice.traceBegin, slice.traceEnd);
}

std::size_t CountCommand(std::size_t begin, std::size_t end, const char* name) {
    std::size_t count = 0;
    for (std::size_t i = begin; i < end && i < SimHost.trace.size(); ++i) {
        const TraceEntry& entry = SimHost.trace[i];
        // Entries without a command have no name to compare, so the null test must come before
        // strcmp.
        if (entry.command != nullptr && std::strcmp(entry.command->name, name) == 0) {
            ++count;
        }
    }
    return count;
}

std::size_t FindCommandFrom(std::size_t from, const char* name) {
    for (std::size_t i = from; i < SimHost.trace.size(); ++i) {
        const TraceEntry& entry = SimHost.trace[i];
        if (entry.command != nullptr && std::strcmp(entry.command->name, name) == 0) {
            return i;
        }
    }
    return SimHost.trace.size();
}

std::string RenderTrace(std::size_t begin, std::size_t end, std::size_t limit) {
    std::string text;
    for (std::size_t i = begin; i < end && i < SimHost.trace.size(); ++i) {
        // Tested before appending, so the dots appear only when an entry is really left out: with
        // limit 8, eight entries render whole and a ninth adds " ...".
        if (i - begin == limit) {
            return text + " ...";
        }
        text += (i > begin ? "; " : "") + FormatTraceEntry(SimHost.trace[i]);
    }
    return text;
}

const ScriptSlice* SliceHolding(std::size_t index) {
    for (const ScriptSlice& slice : ScriptFiber.slices) {
        if (index >= slice.traceBegin && index < slice.traceEnd) {
            return &slice;
        }
    }
    return nullptr;
}

std::string CallText(const char* name, std::initializer_list<std::string> arguments) {
    std::string text = std::string(name) + "(";
    bool first = true;
    for (const std::string& argument : arguments) {
        text += (first ? "" : ", ") + argument;
        first = false;
    }
    return text + ")";
}

std::string Int(std::int64_t value) {
    return std::to_string(value);
}

std::string Flt(float value) {
    return FormatTraceFloat(value);
}

std::string Hash(std::uint32_t value) {
    return FormatTraceHash(value);
}

namespace {

bool Matches(const std::string& rendered, const std::string& expected) {
    // Only the text before the star is compared, and an entry shorter than that text does not
    // match. A lone "*" matches any entry.
    if (!expected.empty() && expected.back() == '*') {
        return rendered.compare(0, expected.size() - 1, expected, 0, expected.size() - 1) == 0;
    }
    return rendered == expected;
}

} // namespace

// Takes the earliest match for each step and resumes one entry later, so one entry cannot satisfy
// two steps: in a trace A, B, A the list {A, A} takes 0 and 2 and sets end to 3. On failure end
// keeps its old value; an empty list sets it to from.
std::string MissingInOrder(std::size_t from, const std::vector<std::string>& expected, std::size_t& end) {
    std::size_t at = from;
    for (std::size_t step = 0; step < expected.size(); ++step) {
        std::size_t found = at;
        while (found < SimHost.trace.size() &&
               !Matches(FormatTraceEntry(SimHost.trace[found]), expected[step])) {
            ++found;
        }
        if (found == SimHost.trace.size()) {
            const std::string after = step == 0 ? "the start" : expected[step - 1];
            return "no " + expected[step] + " after " + after +
                   "; the trace goes on: " + RenderTrace(at, SimHost.trace.size(), 8);
        }
        at = found + 1;
    }
    end = at;
    return "";
}
