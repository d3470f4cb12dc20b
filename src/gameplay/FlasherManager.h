#pragma once
// GameCore.FlasherManager: the one queue of heads-up flashers of the run, made by static
// initialisation. The front end shows one flasher at a time and the queue decides which:
// once a frame it sorts its entries by priority (lower is more urgent), advances their
// timers, cancels entries that ran or waited too long, pre-empts a running entry that has
// lost the head of the queue, and starts the head when it is idle. The front end reports
// back by id (shown, dismissed, finished); the queue raises the flasher's events and
// retires entries the front end has finished with.
//
// A waiting entry whose waiting limit runs out leaves the queue in that update without a
// word to the front end (it is not on screen), and its Finished event is raised once it
// has left; an entry marked for deletion always leaves at the next update.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/Object.h"

namespace GameCore {

class FlasherBase;

class FlasherManager : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.FlasherManager")

    /// The run's queue.
    static std::shared_ptr<FlasherManager> get_Instance();

    /// Queues the flasher (idle, timers 0) under a new id and returns the id; -1, and
    /// nothing changed, when it is queued already. A null flasher is the null-reference
    /// error. Nothing is shown before the next Update.
    int32_t Add(const std::shared_ptr<FlasherBase>& flasher);
    /// A running entry is cancelled (the front end is told at once; the entry stays until
    /// the finished notice), an idle one marked to leave at the next update; an unknown id
    /// or an entry already cancelled or marked does nothing.
    void RemoveFlasher(int32_t id);
    /// One step of the queue; called once a frame by the engine, after the workflows. Called
    /// while a step is under way (from inside one of its engine calls), it does nothing.
    void Update(float dt);

    /// The front end's notices, by id; an unknown id is ignored.
    void OnFlasherShown(int32_t id);
    void OnFlasherDismissed(int32_t id);
    /// Raises Finished, then marks a running or cancelled entry for removal.
    void OnFlasherFinished(int32_t id);

    /// The entries in queue order (the head first).
    /// A copy of the queue, in order: telling the front end about an entry is an engine call,
    /// inside which the host may queue another, so the live queue is never handed out.
    [[nodiscard]] std::vector<std::shared_ptr<FlasherBase>> get_Queue() const { return Queue; }
    [[nodiscard]] bool get_HasQueued() const { return !Queue.empty(); }

private:
    /// The first entry with the id, or null.
    [[nodiscard]] std::shared_ptr<FlasherBase> Find(int32_t id) const;
    /// In-place quicksort by priority: the pivot is the middle entry of each range, and
    /// entries not greater than it go before it (so equal priorities rotate).
    void Sort();

    std::vector<std::shared_ptr<FlasherBase>> Queue;
    int32_t LastId = 0;
    std::vector<std::pair<size_t, size_t>> ranges_;              // the sort's pending ranges, kept for reuse
    std::vector<std::shared_ptr<FlasherBase>> expired_;          // entries that waited too long, this update
    bool updating_ = false;                                      // an update is under way
};

}  // namespace GameCore
