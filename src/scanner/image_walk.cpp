#include "scanner/image_walk.h"

#include "platform/platform.h"
#include "scanner/loop_measure.h"
#include "scanner/scan_loops.h"

namespace {

using PatternScanner::Prefetch;
using PatternScanner::ScanPath;
using PatternScanner::ScanTuning;

// The smallest unit whose protection can change on x86-64.
constexpr std::uintptr_t PageSize = 4096;
// A search is guarded in chunks of starts: a fault costs at most one chunk searched again, and
// entering the guard once per chunk costs nothing measurable. A chunk that is read once for each
// open pattern (the SSE2 path with several open) must stay in the processor's second-level
// cache, and while a loop is measured each chunk is a trial, which must stay a small part of the
// first search: those take CachedChunk. The others are longer, since the loops' four streams
// start anew with every chunk: a Zen 3 read code with the one-pattern loop about a twentieth
// slower in chunks of 256 KiB than in chunks of 1 MiB, and as fast in chunks of 4 MiB; on a Zen 5
// guest the guarded one-pattern search read at 0.93 times the unguarded one on its slowest row in
// chunks of 1 MiB, 0.94 to 0.95 in chunks of 2 MiB, 0.96 in chunks of 4 MiB, and the AVX-512
// filter took 1.02 memchr passes in chunks of 1 MiB, 1.00 in chunks of 4 MiB: those take
// LongChunk. But there the AVX2 filter took 1.51 to 1.60 passes in chunks of 1 MiB and 1.72 to
// 1.76 in chunks of 4 MiB (three runs of each, alternating), and no processor that has only the
// AVX2 filter has been measured in chunks longer than 1 MiB: the other filters take
// StreamingChunk.
constexpr std::size_t CachedChunk = std::size_t{256} << 10;
constexpr std::size_t StreamingChunk = std::size_t{1} << 20;
constexpr std::size_t LongChunk = std::size_t{4} << 20;

std::size_t Remaining(const std::uint8_t* p, const std::uint8_t* end) {
    return static_cast<std::size_t>(end - p);
}

// A run of readable host memory.
struct Span {
    const std::uint8_t* begin;
    const std::uint8_t* end;
};

// Where the region holding `address` ends, cut to `limit`, and whether it can be read. An end
// of 0 when the platform knows nothing of the address or answers with a region not holding it.
struct RegionExtent {
    std::uintptr_t end;
    bool readable;
};

RegionExtent RegionAt(std::uintptr_t address, std::uintptr_t limit) {
    Platform::MemoryRegion region{};
    if (!Platform::QueryMemory(reinterpret_cast<const void*>(address), region) || region.base > address ||
        region.size <= address - region.base) {
        return {0, false};
    }
    const std::uintptr_t left = region.size - (address - region.base);
    return {left >= limit - address ? limit : address + left, region.readable};
}

// The first run of contiguous readable regions at or after `cursor`, cut to `limit`; empty
// when no readable byte is left before `limit` or the memory map cannot be followed further.
Span NextReadableSpan(std::uintptr_t cursor, std::uintptr_t limit) {
    std::uintptr_t begin = 0;
    bool inSpan = false;
    while (cursor < limit) {
        const RegionExtent region = RegionAt(cursor, limit);
        if (region.end == 0 || (inSpan && !region.readable)) {
            break;
        }
        if (region.readable && !inSpan) {
            begin = cursor;
            inSpan = true;
        }
        cursor = region.end;
    }
    const auto* spanEnd = reinterpret_cast<const std::uint8_t*>(cursor);
    return {inSpan ? reinterpret_cast<const std::uint8_t*>(begin) : spanEnd, spanEnd};
}

// Memory a fault showed to be unreadable now: the region around the faulting address when the
// platform now calls it unreadable, otherwise (it was made readable again already, or the map
// cannot tell) just the faulting page, so that the search always moves on.
struct Skip {
    std::uintptr_t begin;
    std::uintptr_t end;
};

Skip SkipAround(std::uintptr_t address) {
    const std::uintptr_t page = address - address % PageSize;
    Platform::MemoryRegion region{};
    if (Platform::QueryMemory(reinterpret_cast<const void*>(address), region) && !region.readable &&
        region.base <= address && address - region.base < region.size) {
        const std::uintptr_t end =
            region.size > UINTPTR_MAX - region.base ? UINTPTR_MAX : region.base + region.size;
        return {region.base, end};
    }
    return {page, page > UINTPTR_MAX - PageSize ? UINTPTR_MAX : page + PageSize};
}

struct GuardedScan {
    ScanPath path;
    Prefetch prefetch;
    ScanRange range;
    ScanPass* pass;
};

// Reads one byte of every page that [at, at + length) covers. Protections change a page at a
// time, so a page made unreadable under any byte of it faults here.
void TouchExtent(const std::uint8_t* at, std::size_t length) {
    const auto touch = [](const std::uint8_t* p) {
        static_cast<void>(*static_cast<const volatile std::uint8_t*>(p));
    };
    const auto first = reinterpret_cast<std::uintptr_t>(at);
    touch(at);
    for (std::uintptr_t page = first - first % PageSize + PageSize; page - first < length; page += PageSize) {
        touch(at + (page - first));
    }
    touch(at + (length - 1));
}

// A match counts only when every byte it covers could be read, its wildcards included: a caller
// reads what it needs out of them. The loops compare the fixed bytes alone, and stop reading
// once the patterns have their answers, so whether they read the wildcards depends on the path
// and on the other patterns of the pass; each new match is read whole here instead, under the
// chunk's guard, where a fault ends the chunk as one of theirs does. It costs a read per page of
// a match, and nothing per start.
void TouchNewMatches(const ScanPass& pass, std::uint32_t openBefore) {
    for (std::uint32_t found = openBefore & ~pass.open; found != 0; found &= found - 1) {
        const auto i = static_cast<std::size_t>(__builtin_ctz(found));
        TouchExtent(pass.found[i], pass.patterns[i].plan->length);
    }
}

void RunGuardedScan(void* context) {
    GuardedScan& scan = *static_cast<GuardedScan*>(context);
    const std::uint32_t openBefore = scan.pass->open;
    ScanLoops::ScanRangeWith(scan.path, scan.prefetch, scan.range, *scan.pass);
    TouchNewMatches(*scan.pass, openBefore);
}

// Undoes what a chunk that a fault ended found: a match in it may lie in memory that the fault
// showed to be unreadable now. The patterns open before the chunk had no answer then.
void ForgetChunkAnswers(ScanPass& pass, std::uint32_t openBefore) {
    for (std::uint32_t open = openBefore & ~pass.open; open != 0; open &= open - 1) {
        pass.found[__builtin_ctz(open)] = nullptr;
    }
    pass.open = openBefore;
}

// The pass's next chunk: the loop it runs (the tuning's, what it leaves Measured taken from the
// measurement for the pass's loop kind; where it leaves both, the measurement's, while measuring
// the next trial's), whether it is a trial, and how many starts it takes at most. Decided once a
// chunk, so that its length, its loop and the trial it counts as come from the one question.
struct ChunkPlan {
    ScanLoop kind;
    ScanTuning loop;
    bool trial;
    std::size_t starts;
};

ChunkPlan PlanChunk(ScanTuning tuning, const ScanPass& pass) {
    const ScanLoop kind = LoopOf(pass);
    const bool measures = LoopMeasure::LeavesLoopToMeasurement(tuning);
    const ScanTuning loop =
        measures ? LoopMeasure::ChunkChoice(kind) : LoopMeasure::WithMeasured(tuning, kind);
    if (measures && !LoopMeasure::IsMeasured(kind)) {
        return {kind, loop, true, CachedChunk};
    }
    if (kind == ScanLoop::OnePattern || loop.path == ScanPath::Avx512) {
        return {kind, loop, false, LongChunk};
    }
    return {kind, loop, false, loop.path == ScanPath::Sse2 ? CachedChunk : StreamingChunk};
}

// Searches one chunk under the guard; false when a fault ended it, with the faulting address
// and the pass's answers as they were before it. While the loop is being measured, a chunk long
// enough to count is timed, and counts as a trial of its loop when it found nothing.
bool SearchChunk(const ChunkPlan& plan, const ScanRange& range, ScanPass& pass,
                 std::uintptr_t& faultAddress) {
    const std::uint32_t openBefore = pass.open;
    const std::size_t bytes = Remaining(range.begin, range.startLimit);
    const bool timed = plan.trial && bytes >= LeastTrialBytes;
    GuardedScan scan{plan.loop.path, plan.loop.prefetch, range, &pass};
    const std::uint64_t start = timed ? LoopMeasure::Cycles() : 0;
    if (!Platform::RunGuarded(RunGuardedScan, &scan, faultAddress)) {
        if (scan.path == ScanPath::Avx2 || scan.path == ScanPath::Avx512) {
            ScanLoops::LeaveAvx2();
        }
        ForgetChunkAnswers(pass, openBefore);
        return false;
    }
    if (timed && pass.open == openBefore) {
        LoopMeasure::RecordChunk(plan.kind, plan.loop, bytes, LoopMeasure::Cycles() - start);
    }
    return true;
}

// Searches one readable span for the open patterns of the pass, chunk by chunk, and answers
// where the walk over the memory map goes on: the span's end, or past the unreadable memory
// that a fault showed.
std::uintptr_t SearchSpan(Span span, ScanPass& pass, ScanTuning tuning) {
    const std::uint8_t* from = span.begin;
    const std::uint8_t* end = span.end;
    std::uintptr_t resume = reinterpret_cast<std::uintptr_t>(span.end);
    while (pass.open != 0 && from < end) {
        // The chunk's starts are [from, startLimit); it reads on to where its last start's
        // longest match would end.
        const ChunkPlan plan = PlanChunk(tuning, pass);
        const std::size_t starts = Remaining(from, end) < plan.starts ? Remaining(from, end) : plan.starts;
        const std::uint8_t* startLimit = from + starts;
        const std::uint8_t* readEnd =
            Remaining(startLimit, end) < pass.longest - 1 ? end : startLimit + pass.longest - 1;
        std::uintptr_t faultAddress = 0;
        if (!SearchChunk(plan, {from, startLimit, readEnd}, pass, faultAddress)) {
            // The fault lies among the bytes the chunk reads; anything else the platform says
            // is taken as the chunk's last byte, so that the span always shrinks.
            const auto low = reinterpret_cast<std::uintptr_t>(from);
            const auto high = reinterpret_cast<std::uintptr_t>(readEnd) - 1;
            const Skip skip = SkipAround(faultAddress < low    ? low
                                         : faultAddress > high ? high
                                                               : faultAddress);
            const std::uintptr_t cut = skip.begin < low ? low : skip.begin;
            end = cut < reinterpret_cast<std::uintptr_t>(end) ? reinterpret_cast<const std::uint8_t*>(cut)
                                                              : end;
            resume = skip.end;
            continue;
        }
        from = startLimit;
    }
    return resume;
}

struct Walk {
    std::uintptr_t cursor;
    std::uintptr_t limit;
    bool empty;
};

Walk StartWalk() {
    const Platform::ModuleRange range = Platform::HostModuleRange();
    const auto base = reinterpret_cast<std::uintptr_t>(range.base);
    return {base, range.size > UINTPTR_MAX - base ? UINTPTR_MAX : base + range.size, range.base == nullptr};
}

} // namespace

namespace ImageWalk {

void SearchImage(ScanTuning tuning, ScanPass& pass) {
    Walk walk = StartWalk();
    while (!walk.empty && walk.cursor < walk.limit && pass.open != 0) {
        const Span span = NextReadableSpan(walk.cursor, walk.limit);
        if (span.begin == span.end) {
            return;
        }
        walk.cursor = SearchSpan(span, pass, tuning);
    }
}

const std::uint8_t* FirstFit(std::size_t length) {
    Walk walk = StartWalk();
    while (!walk.empty && walk.cursor < walk.limit) {
        const Span span = NextReadableSpan(walk.cursor, walk.limit);
        if (span.begin == span.end) {
            return nullptr;
        }
        if (Remaining(span.begin, span.end) >= length) {
            return span.begin;
        }
        walk.cursor = reinterpret_cast<std::uintptr_t>(span.end);
    }
    return nullptr;
}

} // namespace ImageWalk
