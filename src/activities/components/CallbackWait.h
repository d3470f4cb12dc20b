#pragma once
// The callback wait: a component whose Execute opens a bookmark of its own and registers a
// handler for a notice (of the event, a flasher, a scoring state); the handler ends the
// wait by closing the component. Closing, cancelling and a faulted run all withdraw the
// registration, so a notice that comes later never reaches the component.

#include <memory>
#include <optional>

#include "workflow/ActivityExecutionContext.h"
#include "workflow/WorkflowElement.h"

namespace GameCore::Activities {

template <typename Base>
class CallbackWait : public Base {
public:
    using Base::Base;

    /// Withdraws the registration, closes the bookmark (which lets the context close the
    /// component), then the default close. Harmless when repeated.
    void Close() override {
        auto self = this->template SharedAs<CallbackWait>();  // the notice may hold the last reference
        StopListening();
        if (std::shared_ptr<GameCore::Workflow::Bookmark> bookmark = std::move(Bookmark_)) bookmark->Close();
        GameCore::Workflow::WorkflowElement::Close();
    }
    /// A faulted run gives up its registration and bookmark without closing.
    void Abandon() override {
        StopListening();
        Bookmark_ = nullptr;
    }

    /// The bookmark of the open wait; null when the run did not wait or has ended.
    [[nodiscard]] const std::shared_ptr<GameCore::Workflow::Bookmark>& get_Bookmark() const { return Bookmark_; }

protected:
    /// Opens the wait on the run's context.
    void OpenWait(const GameCore::Workflow::ContextPtr& context) {
        Bookmark_ = context->CreateBookmark(std::nullopt, GameCore::Workflow::BookmarkCallback());
    }
    /// Withdraws the handler, when one is registered.
    virtual void StopListening() = 0;

private:
    std::shared_ptr<GameCore::Workflow::Bookmark> Bookmark_;
};

}  // namespace GameCore::Activities
