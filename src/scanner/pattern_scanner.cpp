#include "scanner/pattern_scanner.h"

#include "scanner/image_walk.h"
#include "scanner/loop_measure.h"
#include "scanner/pattern_plan.h"
#include "scanner/scan_loops.h"
#include "scanner/scan_pass.h"

namespace {

bool IsSearchable(const BytePattern* pattern) {
    return pattern != nullptr && pattern->mask != nullptr && pattern->bytes != nullptr &&
           pattern->mask[0] != '\0';
}

// A compiled plan knows: its anchor is a fixed byte unless the pattern has none.
bool HasFixedByte(const BytePattern& pattern) {
    if (pattern.plan != nullptr) {
        return pattern.mask[pattern.plan->anchor] != '?';
    }
    for (const char* m = pattern.mask; *m != '\0'; ++m) {
        if (*m != '?') {
            return true;
        }
    }
    return false;
}

PatternScanner::ScanTuning Runnable(PatternScanner::ScanTuning tuning) {
    if (!PatternScanner::IsScanPathAvailable(tuning.path)) {
        tuning.path = PatternScanner::ScanPath::Portable;
    }
    return tuning;
}

void WriteAnswers(const ScanPass& pass, const std::uint8_t** matches) {
    for (std::size_t i = 0; i < pass.count; ++i) {
        matches[pass.patterns[i].slot] = pass.found[i];
    }
}

// Where a pattern of wildcards only matches in a span: at its start, if it fits.
const std::uint8_t* FirstFitInSpan(const std::uint8_t* begin, const std::uint8_t* end, std::size_t length) {
    return static_cast<std::size_t>(end - begin) >= length ? begin : nullptr;
}

// FindEach over the image or over one span, by `search`: the patterns of fixed bytes in passes
// of MaxPatternsPerPass, those of wildcards only where they first fit.
template <class Search, class FirstFit>
void FindEachBy(const BytePattern* const* patterns, const std::uint8_t** matches, std::size_t count,
                Search search, FirstFit firstFit) {
    ScanPass pass;
    StartPass(pass);
    for (std::size_t i = 0; i < count; ++i) {
        matches[i] = nullptr;
        if (IsSearchable(patterns[i]) && !HasFixedByte(*patterns[i])) {
            matches[i] = firstFit(PatternPlanRules::MaskLength(patterns[i]->mask));
        } else if (IsSearchable(patterns[i])) {
            AddToPass(pass, *patterns[i], i);
        }
        if (pass.count == PatternScanner::MaxPatternsPerPass || (i + 1 == count && pass.count > 0)) {
            if (pass.count > 1) {
                PlanFilter(pass);
            }
            search(pass);
            WriteAnswers(pass, matches);
            StartPass(pass);
        }
    }
}

// FindEach over the image through a tuning the processor runs.
void FindEachInImage(PatternScanner::ScanTuning runnable, const BytePattern* const* patterns,
                     const std::uint8_t** matches, std::size_t count) {
    FindEachBy(
        patterns, matches, count, [runnable](ScanPass& pass) { ImageWalk::SearchImage(runnable, pass); },
        ImageWalk::FirstFit);
}

} // namespace

namespace PatternScanner {

// FindEach of the one pattern, its pass set up here: through FindEachBy's loop over passes a call
// over a short range cost about a tenth more, all of it before reading anything.
const std::uint8_t* Find(const BytePattern& pattern) {
    if (!IsSearchable(&pattern)) {
        return nullptr;
    }
    if (!HasFixedByte(pattern)) {
        return ImageWalk::FirstFit(PatternPlanRules::MaskLength(pattern.mask));
    }
    ScanPass pass;
    StartPass(pass);
    AddToPass(pass, pattern, 0);
    ImageWalk::SearchImage({ScanPath::Measured, Prefetch::Measured}, pass);
    return pass.found[0];
}

void FindEach(const BytePattern* const* patterns, const std::uint8_t** matches, std::size_t count) {
    FindEachInImage({ScanPath::Measured, Prefetch::Measured}, patterns, matches, count);
}

void FindEachWith(ScanTuning tuning, const BytePattern* const* patterns, const std::uint8_t** matches,
                  std::size_t count) {
    FindEachInImage(Runnable(tuning), patterns, matches, count);
}

const std::uint8_t* FindInSpan(const std::uint8_t* begin, const std::uint8_t* end,
                               const BytePattern& pattern) {
    return FindInSpanWith(ScanTuning{ScanPath::Measured, Prefetch::Measured}, begin, end, pattern);
}

const std::uint8_t* FindInSpanWith(ScanPath path, const std::uint8_t* begin, const std::uint8_t* end,
                                   const BytePattern& pattern) {
    return FindInSpanWith(ScanTuning{path, Prefetch::Measured}, begin, end, pattern);
}

const std::uint8_t* FindInSpanWith(ScanTuning tuning, const std::uint8_t* begin, const std::uint8_t* end,
                                   const BytePattern& pattern) {
    const BytePattern* patterns[] = {&pattern};
    const std::uint8_t* match = nullptr;
    FindEachInSpanWith(tuning, begin, end, patterns, &match, 1);
    return match;
}

void FindEachInSpanWith(ScanTuning tuning, const std::uint8_t* begin, const std::uint8_t* end,
                        const BytePattern* const* patterns, const std::uint8_t** matches, std::size_t count) {
    if (begin == nullptr || end < begin) {
        for (std::size_t i = 0; i < count; ++i) {
            matches[i] = nullptr;
        }
        return;
    }
    tuning = Runnable(tuning);
    const auto search = [&](ScanPass& pass) {
        const ScanTuning loop = LoopMeasure::WithMeasured(tuning, LoopOf(pass));
        ScanLoops::ScanRangeWith(loop.path, loop.prefetch, {begin, end, end}, pass);
    };
    FindEachBy(patterns, matches, count, search,
               [begin, end](std::size_t length) { return FirstFitInSpan(begin, end, length); });
}

} // namespace PatternScanner
