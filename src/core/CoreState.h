#pragma once
// The core's share of the module state: the references the host holds, the last text
// handed to it and what host calls made inside others left for the outermost one.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Handles.h"
#include "core/LayerState.h"
#include "core/Ledger.h"

namespace gamecore {

struct CoreState {
    HandleTable handles;
    std::string returnedText;  // the last text handed to the host, valid until the next call
    std::unordered_set<const void*> tracedOnce;  // sites whose fault has been traced (TraceOnce)

    /// Calls held back until the outermost host call returns (core/HostEntries.h), in the
    /// order the host made them, each with the targets it waits with; what each holds goes
    /// with it.
    struct HeldCall {
        std::function<void()> call;
        bool all = false;
        std::vector<std::shared_ptr<Object>> targets;
        std::vector<std::shared_ptr<Object>> taken;  // among the targets: those it takes out of where an id finds them
        const Object* endsEvent = nullptr;  // the event it disposes (held by the call): its flow's tear-down has the engine take drivers out of the registry
    };
    std::vector<HeldCall> heldBack;
    /// The targets of the held calls not carried out yet: how many wait with each object,
    /// and how many with every object; and how many of those calls take each object out of
    /// where an id finds it.
    std::unordered_map<const Object*, uint32_t> waitingTargets;
    std::unordered_map<const Object*, uint32_t> waitingTaken;
    uint32_t waitingForAll = 0;
    std::unordered_map<const Object*, uint32_t> waitingEventEnds;  // the events held calls dispose, and how many calls each

    /// A site of lines that outside input can repeat (TraceRepeatable): its line of the
    /// present frame and how many more like it the frame held back.
    struct RepeatedLine {
        const void* site = nullptr;
        uint64_t frame = 0;
        uint64_t heldBack = 0;
        bool written = false;
        std::string text;
    };
    std::vector<RepeatedLine> repeatedLines;  // in the order the sites first wrote
    uint64_t traceFrame = 0;                  // frames ended so far (EndTraceFrame)
    std::weak_ptr<Ledger> buildingLedger;     // the ledger of the entrant graph whose body is being built
    std::vector<WaitingGiveBack> waitingGiveBacks;  // failed give-backs, in the order they failed (GiveBackLater)
    CallsMade::Scope* givingBack = nullptr;   // the run of a give-back under way (CallsMade::Run)
    uint32_t givingBackEntries = 0;           // the host calls under way when it began
    uint32_t buildingEntries = 0;             // the host calls under way when that build began

    /// What each engine object that keeps a module object (the engine's opponent manager its
    /// opponent registry) holds now, by the engine object's address: the module object its
    /// hand-over call gave it last, or none since its reset (engine/events/LendToEngine.h).
    /// The object is compared by address; `live` finds it while it lives.
    struct HandedOver {
        const void* engineObject = nullptr;
        const Object* object = nullptr;
        std::weak_ptr<Object> live;
    };
    std::vector<HandedOver> handedOver;
};

/// The core share of the current module state. Using the module before static
/// initialisation is the invalid-operation error.
inline CoreState& State() { return CurrentState<CoreState>(); }
inline bool HasModuleState() { return LayerState<CoreState>::current != nullptr; }


}  // namespace gamecore
