/*
 * Runs the session's share of a frame: SessionDriver checks that a module is loaded and calls
 * StepSession, which works on the queues and counters held in TheWorld(). Grid orders, joins and
 * flasher notices go out through entries looked up by type and signature, while the loading
 * counters stay on the host side. Outcomes are kept as answers, roster notes and flasher records,
 * and the driver's Report turns the roster and the flashers into JSON. LeaveRegistry and
 * LeaveSession are not part of the step; they act at once when called.
 */
#include "world/SessionStep.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/EngineFunctions.h"
#include "runtime/HostApp.h"
#include "runtime/Module.h"
#include "world/World.h"

namespace gchost {

namespace {

using Wrap = void* (*)(int64_t);
using Construct = void* (*)(void*);
using Post = void (*)(void*, uint32_t);
using Instance = void* (*)();
using Notify = void (*)(void*, int32_t);
using Add = void* (*)(void*, void*);

int64_t AsInt64(void* pointer) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer)); }

// Gives null when the module has no such method, so a caller has to test the result before calling
// it. Fn must match the entry's real signature, since the cast checks nothing.
template <typename Fn>
Fn Find(const Module& module, const char* type, const char* signature) {
    const GcMethodRecord* method = module.FindMethod(type, signature);
    return method ? reinterpret_cast<Fn>(method->entry) : nullptr;
}

/// The host's order of the proposed grid: the preferred personas first, in the host's
/// order, then the others by their proposed index; slots are numbered from 1.
SessionBridgeState::GridOrder OrderGrid(const SessionBridgeState::GridOrder& proposed, const std::vector<int64_t>& preference) {
    auto entries = proposed.entries;
    auto rank = [&](int64_t persona) {
        auto it = std::find(preference.begin(), preference.end(), persona);
        // A persona that is not preferred ranks one past the last preferred one, so all of these
        // tie and fall back to their proposed index.
        return it == preference.end() ? preference.size() : static_cast<size_t>(it - preference.begin());
    };
    std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
        size_t ra = rank(a.first), rb = rank(b.first);
        return ra != rb ? ra < rb : a.second < b.second;
    });
    // The proposed index has served as sort key and is now overwritten by the slot. With personas
    // 7, 8 and 9 proposed at 1, 2 and 3 and a preference of 9 alone, the answer is 9 in slot 1, 7
    // in slot 2 and 8 in slot 3.
    for (size_t i = 0; i < entries.size(); ++i) entries[i].second = static_cast<int32_t>(i + 1);
    return {std::move(entries)};
}

void AnswerGridOrders(const Module& module) {
    SessionBridgeState& bridge = TheWorld().session.bridge;
    while (!bridge.pendingGridOrders.empty()) {
        // Taken off the queue but kept whole, because a failed message puts this same order back
        // at the front, ahead of later ones.
        SessionBridgeState::GridOrder proposed = std::move(bridge.pendingGridOrders.front());
        bridge.pendingGridOrders.pop_front();
        SessionBridgeState::GridOrder answer = OrderGrid(proposed, bridge.gridPreference);
        void* packet = engine::GameCore__EventGridPacket__EventGridPacket__471();
        for (const auto& [persona, index] : answer.entries) engine::GameCore__EventGridPacket__AddOpponent__472(packet, persona, index);
        // The message copies the packet when it is built; the host then releases its own.
        void* wrapped = module.Entry<Wrap>("GameCore.EventGridPacket", "FromPointer(Int64)")(AsInt64(packet));
        void* message = module.Entry<Construct>("GameCore.Messages.OnGridOrdered", ".ctor(GameCore.EventGridPacket)")(wrapped);
        if (message != nullptr) module.Entry<Post>("GameCore.Message", "Post(UInt32)")(message, TheWorld().gameplayPort);
        module.Release(message);
        module.Release(wrapped);
        // Released before the outcome is looked at, so both paths give the packet back; a retry
        // builds a new one.
        engine::GameCore__EventGridPacket__470(packet);
        if (message == nullptr) {
            // A message the module could not build is answered again at the next frame: the
            // order's step waits for it.
            bridge.pendingGridOrders.push_front(std::move(proposed));
            return;
        }
        // Recorded only once the message is posted, so a retried order appears here once.
        bridge.gridAnswers.push_back(std::move(answer));
    }
}

void JoinPlayers(const Module& module) {
    // Walks a copy of the list, because joining runs module code and a change to the original
    // would invalidate the iteration.
    for (HostOpponent* opponent : std::vector<HostOpponent*>(TheWorld().gameplay.opponents)) {
        if (opponent->joined || opponent->kind == OpponentKind::LocalArtificial) continue;
        // False means there is no registry yet, which holds for the remaining players too, so the
        // pass ends and they stay unjoined for the next step.
        if (!JoinRegistry(module, *opponent)) return;
    }
}

void AdvanceLoading() {
    LoadingState& loading = TheWorld().session.loading;
    if (loading.loadingLeft > 0) --loading.loadingLeft;
    // The count goes down only while a block stands. A blockLeft of 2 survives one step and lifts
    // at the second.
    if (loading.blocking && --loading.blockLeft <= 0) {
        loading.blocking = false;  // the engine lifts its block by itself
        loading.blockLeft = 0;
    }
}

void RunFlashers(const Module& module, double step) {
    FlasherFrontEnd& front = TheWorld().session.flashers;
    using Notice = FlasherFrontEnd::Notice;
    // Takes the step off each flasher's time; one with 2.0 seconds left and steps of 0.5 comes
    // down at the fourth. Expiry queues Dismissed before Finished, and the queue keeps that order
    // up to the module.
    for (auto it = front.showing.begin(); it != front.showing.end();) {
        it->remaining -= step;
        if (it->remaining > 1e-9) {  // frame times add up with rounding
            ++it;
            continue;
        }
        front.pending.emplace_back(Notice::Dismissed, it->id);
        front.pending.emplace_back(Notice::Finished, it->id);
        // Has to come before the erase, which destroys the element the id is read from.
        front.Ended(it->id, "time", TheWorld().clock.ticks);
        it = front.showing.erase(it);
    }
    if (front.pending.empty()) return;
    auto instance = Find<Instance>(module, "GameCore.FlasherManager", "get_Instance()");
    void* manager = instance ? instance() : nullptr;
    while (!front.pending.empty()) {
        auto [notice, id] = front.pending.front();
        // The notice was copied and is removed before the module is called, so one queued during
        // that call lands behind the rest and still goes out in this loop.
        front.pending.pop_front();
        const char* signature = notice == Notice::Shown       ? "OnFlasherShown(Int32)"
                                : notice == Notice::Dismissed ? "OnFlasherDismissed(Int32)"
                                                              : "OnFlasherFinished(Int32)";
        auto notify = Find<Notify>(module, "GameCore.FlasherManager", signature);
        // Without a manager or a matching method the notice moves to `undelivered` and is not
        // tried again.
        if (manager == nullptr || notify == nullptr) {
            front.undelivered.emplace_back(notice, id);
            continue;
        }
        notify(manager, id);
        front.delivered.emplace_back(notice, id);
    }
    module.Release(manager);
}

class SessionDriver final : public FrameDriver {
public:
    void Frame(HostContext& context, int64_t, double step) override {
        if (context.module == nullptr) throw std::runtime_error("the session step needs a loaded module");
        StepSession(*context.module, step);
    }

    /// The drivers that joined and left the module's registry, in order, and the HUD: every
    /// flasher the front end put up (when, and how it came down) and the one up at the end.
    void Report(nlohmann::json& document, const DocumentMembers& wanted) const override {
        if (wanted.Wants("hud")) {
            const FlasherFrontEnd& front = TheWorld().session.flashers;
            nlohmann::json shown = nlohmann::json::array();
            for (const ShownFlasher& f : front.added)
                shown.push_back({{"id", f.id}, {"message", Latin1ToUtf8(f.message)}, {"clip", Latin1ToUtf8(f.clip)}, {"shownAt", f.shownAt},
                                 {"endedAt", f.endedAt >= 0 ? nlohmann::json(f.endedAt) : nlohmann::json()}, {"ended", f.ended}});
            // `flasherUp` is the message of the last entry in `showing`, or null when the screen
            // is empty.
            document["hud"] = {{"flashers", shown},
                               {"flasherUp", front.showing.empty() ? nlohmann::json() : nlohmann::json(Latin1ToUtf8(front.showing.back().message))}};
        }
        if (!wanted.Wants("opponents")) return;
        // Indexed by the numeric value of RosterNotice::What, so the words must stay in the order
        // of that enumeration.
        static constexpr const char* kWhat[] = {"joined", "refused", "left"};
        auto& list = document["opponents"] = nlohmann::json::array();
        for (const RosterNotice& notice : TheWorld().gameplay.roster) {
            list.push_back({{"event", kWhat[static_cast<int>(notice.what)]},
                            {"kind", KindName(notice.kind)},
                            {"personaId", notice.personaId},
                            {"id", notice.id},
                            {"name", Latin1ToUtf8(notice.name)},
                            {"tick", notice.tick}});
            if (!notice.reason.empty()) list.back()["reason"] = ModuleWords(notice.reason, wanted.Names());
        }
    }
};

}  // namespace

bool JoinRegistry(const Module& module, HostOpponent& opponent) {
    GameplayState& gameplay = TheWorld().gameplay;
    if (gameplay.opponentManager == nullptr || gameplay.opponentManager->registry == nullptr) return false;
    const bool local = opponent.kind == OpponentKind::LocalHuman;
    const char* type = local ? "GameCore.InternalLocalHumanOpponent" : "GameCore.InternalRemoteHumanOpponent";
    auto add = module.Entry<Add>("GameCore.OpponentManager", local ? "AddLocalHumanOpponent(GameCore.InternalLocalHumanOpponent)"
                                                                     : "AddRemoteHumanOpponent(GameCore.InternalRemoteHumanOpponent)");
    void* wrapped = module.Entry<Wrap>(type, "FromPointer(Int64)")(AsInt64(&opponent));
    // Set only for the duration of the add call, so that code running inside it can tell which
    // driver is being handed over.
    gameplay.joining = &opponent;
    void* added = add(gameplay.opponentManager->registry, wrapped);
    gameplay.joining = nullptr;
    gameplay.Note(added != nullptr ? RosterNotice::What::Joined : RosterNotice::What::Refused, opponent);
    module.Release(added);
    module.Release(wrapped);
    // Set after a refusal as well, so JoinPlayers offers each driver to the registry once and does
    // not repeat a refused one every frame.
    opponent.joined = true;
    return true;
}

void LeaveRegistry(const Module& module, const HostOpponent& opponent, bool leftSession) {
    GameplayState& gameplay = TheWorld().gameplay;
    if (gameplay.opponentManager != nullptr && gameplay.opponentManager->registry != nullptr)
        module.Entry<void (*)(void*, uint32_t)>("GameCore.OpponentManager", "RemoveById(UInt32)")(gameplay.opponentManager->registry, opponent.id);
    // Noted even when there was no registry to remove the driver from.
    gameplay.Note(RosterNotice::What::Left, opponent, leftSession);
}

void LeaveSession(const Module& module, HostOpponent& opponent) {
    // The engine keeps the driver object (entrant records may still ask it), marked as gone.
    opponent.status |= 0x400u;  // disconnected
    auto& drivers = TheWorld().gameplay.opponents;
    // Only the pointer leaves the list. This comes before LeaveRegistry, so JoinPlayers cannot
    // offer the driver again and module code run by the removal no longer finds it listed.
    drivers.erase(std::remove(drivers.begin(), drivers.end(), &opponent), drivers.end());
    LeaveRegistry(module, opponent, true);
}

// The flashers run last, so notices queued during the earlier parts of the step are delivered in
// the same frame.
void StepSession(const Module& module, double step) {
    AnswerGridOrders(module);
    JoinPlayers(module);
    AdvanceLoading();
    RunFlashers(module, step);
}

std::unique_ptr<FrameDriver> MakeSessionDriver() { return std::make_unique<SessionDriver>(); }

}  // namespace gchost
