#pragma once
// Engine calls that fail as the binding fails a function the engine lacks: the resolver of
// the module record's runtime services answers null, the module's slot raises the
// invalid-operation error, and the slot asks the resolver again on its next call. A fault
// is one engine function failing once (its first, second or third call from a given frame
// on), for every call of a span of frames, or from a frame to the end of the input's frames
// (as a host that lacks it), or every engine call of one frame failing. The resolver is
// swapped for the run, and every slot is made to bind again whenever a fault starts or
// stops, and after each call a fault lets through and counts, so that a function bound
// before fails too and each of its calls is counted.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/EngineBinding.h"
#include "core/Runtime.h"
#include "gamecore/abi.h"

namespace gcfuzz {

/// The binding names of the engine functions, in the order of their list (releases included).
inline constexpr const char* kEngineFunctions[] = {
#define GC_ENGINE_FUNCTION(number, cls, member, ret, params) "_Vornic_expose___" #cls "__" #member "__" #number,
#define GC_ENGINE_RELEASE(number, cls) "_Vornic_expose___" #cls "__" #number,
#include "gamecore/engine_functions.def"
};
inline constexpr size_t kEngineFunctionCount = std::size(kEngineFunctions);

/// A fault's span that lasts to the end of the input's frames.
inline constexpr int64_t kToTheEnd = INT64_MAX;

/// One fault of the input: from `frame` on, the call of the function that follows `before`
/// calls of it that go through fails; with a `span`, every call of the function fails in that
/// many frames from `frame` on (kToTheEnd: to the end of the input's frames); without a
/// function, every engine call of `frame` fails.
struct Fault {
    int64_t frame = 0;
    std::optional<size_t> function;  // into kEngineFunctions
    int before = 0;
    int64_t span = 0;
};

class EngineFaults {
public:
    /// Swaps the module's resolver for this one; nothing fails before the first frame's start.
    /// `failed` hears of each call that fails.
    void Install(std::vector<Fault> faults, bool tracing, std::function<void(const char*)> failed) {
        failed_ = std::move(failed);
        faults_.clear();
        for (const Fault& fault : faults) faults_.push_back({fault, false, false, fault.before});
        tracing_ = tracing;
        previous_ = reinterpret_cast<GcResolveFn>(Slot());
        active_ = this;
        Slot() = reinterpret_cast<void*>(&Resolve);
        ++gamecore::g_bindingGeneration;
    }
    /// Gives the module its resolver back.
    void Remove() {
        if (active_ != this) return;
        Slot() = reinterpret_cast<void*>(previous_);
        active_ = nullptr;
        ++gamecore::g_bindingGeneration;
    }

    /// A frame of the run begins: the faults of that frame start.
    void FrameBegins(int64_t frame) {
        frame_ = frame;
        bool changes = false;
        for (Armed& armed : faults_) {
            if (armed.done) continue;
            if (armed.armed && armed.fault.span > 0 && armed.fault.span != kToTheEnd && frame >= armed.fault.frame + armed.fault.span) {
                armed.armed = false, armed.done = true;
                changes = true;
            }
            if (armed.fault.frame != frame || armed.armed) continue;
            armed.armed = true;
            changes = true;
            if (!armed.fault.function) failFrame_ = true;
        }
        if (changes) ++gamecore::g_bindingGeneration;
    }
    /// The input's frames have ended: a fault that lasts to their end stops, and one whose frame
    /// has not come is dropped.
    void InputEnds() {
        bool changes = false;
        for (Armed& armed : faults_)
            if (armed.fault.span == kToTheEnd && !armed.done) {
                changes = changes || armed.armed;
                armed.armed = false, armed.done = true;
            }
        if (changes) ++gamecore::g_bindingGeneration;
    }
    /// An engine call reached the engine: after a call that a fault let through and counted,
    /// every slot binds again, so that the function's next call asks the resolver again.
    void EngineCalled() {
        if (!counted_) return;
        counted_ = false;
        ++gamecore::g_bindingGeneration;
    }
    /// The frame has ended: a failing frame stops failing.
    void FrameEnds() {
        if (!failFrame_) return;
        failFrame_ = false;
        for (Armed& armed : faults_)
            if (armed.armed && !armed.fault.function) armed.done = true, armed.armed = false;
        ++gamecore::g_bindingGeneration;
    }
    /// Nothing fails any more: the faults that have not failed a call yet are dropped.
    void Disarm() {
        const bool any = failFrame_ || std::any_of(faults_.begin(), faults_.end(), [](const Armed& armed) { return armed.armed; });
        failFrame_ = false;
        for (Armed& armed : faults_) armed.armed = false, armed.done = true;
        if (any) ++gamecore::g_bindingGeneration;
    }

private:
    struct Armed {
        Fault fault;
        bool armed = false;  // waiting for the function's next call
        bool done = false;   // failed its call (or its frame or span), or dropped
        int before = 0;      // calls of the function still to go through before the one that fails
    };

    static void*& Slot() { return gamecore::ModuleRecord().runtimeServices[GC_SERVICE_RESOLVE]; }

    static void* Resolve(const char* library, const char* function) {
        EngineFaults& self = *active_;
        if (library != nullptr && function != nullptr && std::string_view(library) == GC_LIBRARY_ENGINE) {
            if (self.failFrame_) {
                if (self.tracing_) std::fprintf(stderr, "engine fault: %s fails in frame %lld (every call of the frame)\n", function, static_cast<long long>(self.frame_));
                if (self.failed_) self.failed_(function);
                return nullptr;
            }
            // A span fails every call; otherwise one failed call each, after the calls it lets
            // through: two faults of one function fail its two next calls. A call that goes
            // through counts for every fault that waits for a later one.
            bool fails = false;
            Armed* once = nullptr;
            for (Armed& armed : self.faults_) {
                if (!armed.armed || std::strcmp(kEngineFunctions[*armed.fault.function], function) != 0) continue;
                if (armed.fault.span > 0) fails = true;
                else if (armed.before == 0 && once == nullptr) once = &armed;
            }
            if (!fails && once != nullptr) {
                once->armed = false;
                once->done = true;
                fails = true;
            }
            if (!fails)
                for (Armed& armed : self.faults_)
                    if (armed.armed && armed.fault.span == 0 && armed.before > 0 && std::strcmp(kEngineFunctions[*armed.fault.function], function) == 0)
                        --armed.before, self.counted_ = true;
            if (fails) {
                if (self.tracing_) std::fprintf(stderr, "engine fault: %s fails in frame %lld\n", function, static_cast<long long>(self.frame_));
                if (self.failed_) self.failed_(function);
                return nullptr;
            }
        }
        return self.previous_ != nullptr ? self.previous_(library, function) : nullptr;
    }

    std::vector<Armed> faults_;
    std::function<void(const char*)> failed_;
    GcResolveFn previous_ = nullptr;
    int64_t frame_ = -1;
    bool failFrame_ = false;
    bool counted_ = false;  // a call that goes through was counted: its slot binds again after it
    bool tracing_ = false;
    static inline EngineFaults* active_ = nullptr;
};

}  // namespace gcfuzz
