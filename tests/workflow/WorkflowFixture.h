#pragma once
// A fresh module per case and a configurable probe element whose trace text is its name.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Trace.h"
#include "support/ModuleFixture.h"
#include "workflow/ActivityExecutionContext.h"
#include "workflow/WorkflowElement.h"
#include "workflow/WorkflowInstance.h"
#include "world/World.h"

namespace gamecore::testing {

using GameCore::Workflow::ActivityExecutionContext;
using GameCore::Workflow::ActivityExecutionStatus;
using GameCore::Workflow::Bookmark;
using GameCore::Workflow::CompletionCallback;
using GameCore::Workflow::ContextPtr;
using GameCore::Workflow::ElementPtr;
using GameCore::Workflow::WorkflowElement;
using GameCore::Workflow::WorkflowInstance;

/// A leaf or composite element for tests: declares `declared`, optionally waits on a
/// bookmark, runs `onExecute`, and traces "callback {child}" for completion callbacks.
class Probe : public WorkflowElement {
public:
    explicit Probe(std::string name, bool wait = false) : name(std::move(name)), wait(wait) {}

    std::string name;
    bool wait;
    std::vector<ElementPtr> declared;
    std::function<void(Probe&, const ContextPtr&)> onExecute;
    std::shared_ptr<Bookmark> bookmark;
    GameCore::Workflow::ContextWeakPtr context;
    int closes = 0;
    bool abandoned = false;

    [[nodiscard]] std::string ToString() const override { return name; }
    void OnGetChildren(std::vector<ElementPtr>& children) override {
        children.insert(children.end(), declared.begin(), declared.end());
    }
    void Execute(const ContextPtr& ctx) override {
        context = ctx;
        if (wait) bookmark = ctx->CreateBookmark(std::nullopt, GameCore::Workflow::BookmarkCallback(),
                                                 GameCore::Workflow::BookmarkOptions::MultiResume);
        if (onExecute) onExecute(*this, ctx);
    }
    /// Ends its own wait, as waiting elements do.
    void Close() override {
        ++closes;
        if (bookmark) bookmark->Close();
        bookmark = nullptr;
        WorkflowElement::Close();
    }
    void Abandon() override {
        abandoned = true;
        bookmark = nullptr;
    }
    void OnChild(const ContextPtr&, const ElementPtr& child) { gamecore::Trace("callback {0}", child); }
    void CancelOthers(const ContextPtr& ctx, const ElementPtr&) { ctx->CancelChildren(); }
    CompletionCallback Callback() { return CompletionCallback::Bind<&Probe::OnChild>(SharedAs<Probe>()); }
    [[nodiscard]] ContextPtr Context() const { return context.lock(); }
};

inline std::shared_ptr<Probe> MakeProbe(std::string name, bool wait = false) {
    return std::make_shared<Probe>(std::move(name), wait);
}

/// A waiting probe that contains the faults climbing to it (see
/// WorkflowElement::ContainsFaults), tracing "contained {failed}" for each; it schedules its
/// declared children without a callback.
class FaultContainer : public Probe {
public:
    explicit FaultContainer(std::string name, std::vector<ElementPtr> children) : Probe(std::move(name), true) {
        declared = std::move(children);
        onExecute = [](Probe& self, const ContextPtr& ctx) {
            for (const auto& child : self.declared) ctx->ScheduleActivity(child);
        };
    }
    [[nodiscard]] bool ContainsFaults() const override { return true; }
    void OnFaultContained(const ContextPtr&, const ElementPtr& failed) override { gamecore::Trace("contained {0}", failed); }
};

/// A probe that schedules each declared child with its own completion callback.
inline std::shared_ptr<Probe> MakeParent(std::string name, std::vector<ElementPtr> children, bool wait = false) {
    auto parent = MakeProbe(std::move(name), wait);
    parent->declared = std::move(children);
    parent->onExecute = [](Probe& self, const ContextPtr& ctx) {
        for (const auto& child : self.declared) ctx->ScheduleActivity(child, self.Callback());
    };
    return parent;
}

struct WorkflowTest : ModuleTest {
    void SetUp() override {
        ModuleTest::SetUp();
        Console().Clear();
    }
    static std::vector<std::string> TakeTrace() {
        std::vector<std::string> lines = Console().lines;
        Console().Clear();
        return lines;
    }
    static std::shared_ptr<WorkflowInstance> StartInstance(const ElementPtr& root) {
        auto instance = WorkflowInstance::Create(root);
        instance->Start();
        return instance;
    }
};

}  // namespace gamecore::testing
