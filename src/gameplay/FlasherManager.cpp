#include "gameplay/FlasherManager.h"

#include <cstdint>
#include <limits>

#include "core/Errors.h"
#include "engine/events/Icons.h"
#include "gameplay/Flashers.h"
#include "gameplay/GameplayState.h"

namespace GameCore {

std::shared_ptr<FlasherManager> FlasherManager::get_Instance() { return gamecore::Gameplay().flasherManager; }

std::shared_ptr<FlasherBase> FlasherManager::Find(int32_t id) const {
    for (const auto& entry : Queue)
        if (entry->get_Id() == id) return entry;
    return nullptr;
}

int32_t FlasherManager::Add(const std::shared_ptr<FlasherBase>& flasher) {
    const FlasherBase& added = gamecore::Deref(flasher, "the flasher to queue");
    for (const auto& entry : Queue)
        if (entry == flasher || entry->get_Id() == added.get_Id()) return -1;
    // Ids stay positive: after the largest one the count starts again at 1.
    LastId = LastId == std::numeric_limits<int32_t>::max() ? 1 : LastId + 1;
    flasher->SetId(LastId);
    Queue.push_back(flasher);
    return LastId;
}

void FlasherManager::RemoveFlasher(int32_t id) {
    std::shared_ptr<FlasherBase> entry = Find(id);
    if (!entry) return;
    if (entry->get_Status() == eFlasherStatus::eRunning) {
        entry->set_Status(eFlasherStatus::eCanceled);
        Flashers::CancelFlasher(entry->get_Id());
    } else if (entry->get_Status() == eFlasherStatus::eIdle) {
        entry->set_Status(eFlasherStatus::eMarkedForDeletion);
    }
}

void FlasherManager::Sort() {
    ranges_.clear();
    ranges_.emplace_back(0, Queue.size());
    while (!ranges_.empty()) {
        const auto [first, count] = ranges_.back();
        ranges_.pop_back();
        if (count <= 1) continue;
        const size_t last = first + count - 1;
        std::swap(Queue[first + count / 2], Queue[last]);
        size_t store = first;
        for (size_t i = first; i < last; ++i) {
            if (Queue[i]->CompareTo(Queue[last]) <= 0) {
                std::swap(Queue[store], Queue[i]);
                ++store;
            }
        }
        std::swap(Queue[store], Queue[last]);
        // The lower range is sorted first: pushed last.
        ranges_.emplace_back(store + 1, count - (store - first) - 1);
        ranges_.emplace_back(first, store - first);
    }
}

void FlasherManager::Update(float dt) {
    // An update made while one is under way (the host's, or a frame's, from inside one of its
    // engine calls: a priority read of the sort, a word to the front end) changes nothing:
    // the update under way goes on with the queue, its sort and its walk whole.
    if (updating_ || Queue.empty()) return;
    updating_ = true;
    struct UnderWay {
        bool& updating;
        ~UnderWay() { updating = false; }
    } underWay{updating_};
    Sort();

    // Entry by entry from the head, by index: a notice the front end sends while it is told
    // something may queue a flasher (appended), and changes of status count for the entries
    // reached later.
    for (size_t i = 0; i < Queue.size(); ++i) {
        std::shared_ptr<FlasherBase> entry = Queue[i];
        if (entry->get_Status() == eFlasherStatus::eRunning) {
            entry->set_DisplayTime(dt + entry->get_DisplayTime());
            const float duration = entry->get_Duration();
            if (duration >= 0.0f && entry->get_DisplayTime() > duration) {
                entry->set_Status(eFlasherStatus::eCanceled);
                Flashers::CancelFlasher(entry->get_Id());
            } else if (entry != Queue.front()) {  // pre-empted
                if (entry->get_DropWhenPreempted()) {
                    entry->set_Status(eFlasherStatus::eMarkedForDeletion);
                    Flashers::CancelFlasher(entry->get_Id());
                } else {
                    Flashers::CancelFlasher(entry->get_Id());
                    entry->SetId(entry->get_Id());  // idle again under its id, timers 0
                }
            }
            continue;
        }
        entry->set_QueueTime(dt + entry->get_QueueTime());
        const float limit = entry->get_MaxQueueTime();
        if (!(limit >= 0.0f && entry->get_QueueTime() > limit)) continue;
        if (entry->get_Status() == eFlasherStatus::eIdle) {
            entry->set_Status(eFlasherStatus::eMarkedForDeletion);  // not on screen: it just leaves
            expired_.push_back(entry);
        } else if (entry->get_Status() == eFlasherStatus::eCanceled) {
            Flashers::CancelFlasher(entry->get_Id());  // again, until the finished notice
        }
    }

    for (size_t i = Queue.size(); i-- > 0;) {
        if (Queue[i]->get_Status() != eFlasherStatus::eMarkedForDeletion) continue;
        Queue[i]->Reset();
        Queue.erase(Queue.begin() + static_cast<std::ptrdiff_t>(i));
    }

    if (!Queue.empty() && Queue.front()->get_Status() == eFlasherStatus::eIdle) {
        std::shared_ptr<FlasherBase> head = Queue.front();
        head->set_Status(eFlasherStatus::eRunning);
        Flashers::AddFlasher(head->CreateFrontendFlasherObj());
    }

    if (expired_.empty()) return;
    std::vector<std::shared_ptr<FlasherBase>> expired;
    expired.swap(expired_);
    for (const auto& flasher : expired) flasher->RaiseFinished();
}

void FlasherManager::OnFlasherShown(int32_t id) {
    if (std::shared_ptr<FlasherBase> entry = Find(id)) entry->RaiseShown();
}

void FlasherManager::OnFlasherDismissed(int32_t id) {
    if (std::shared_ptr<FlasherBase> entry = Find(id)) entry->RaiseDismissed();
}

void FlasherManager::OnFlasherFinished(int32_t id) {
    std::shared_ptr<FlasherBase> entry = Find(id);
    if (!entry) return;
    entry->RaiseFinished();
    const eFlasherStatus status = entry->get_Status();
    if (status == eFlasherStatus::eRunning || status == eFlasherStatus::eCanceled)
        entry->set_Status(eFlasherStatus::eMarkedForDeletion);
}

}  // namespace GameCore
