#include "trace_views.h"

#include <algorithm>
#include <cstring>

std::vector<std::string> TraceNamesIn(std::size_t begin, std::size_t end) {
    std::vector<std::string> names = TraceNames(begin);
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
