#pragma once
// The workflow engine's shared vocabulary: status values, bookmark options, the references
// to execution contexts and the callback types.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/Delegate.h"
#include "core/Object.h"
#include "types/ActivityExecutionStatus.h"
#include "types/BookmarkOptions.h"

namespace GameCore::Workflow {

class ActivityExecutionContext;
class Bookmark;
class WorkflowElement;
class WorkflowInstance;

/// Marker interface of the things an element may depend on.
class IDependency {
public:
    GC_INTERFACE_NAME("GameCore.Workflow.IDependency")
    virtual ~IDependency() = default;
};

/// The status's name; another value prints as its unsigned digits.
inline std::string ToString(ActivityExecutionStatus status) { return gamecore::EnumToString(status); }

using ElementPtr = std::shared_ptr<WorkflowElement>;

namespace detail {
// A context's own reference counts (see the ownership rule in ActivityExecutionContext.h).
void RetainContext(ActivityExecutionContext* context) noexcept;
void ReleaseContext(ActivityExecutionContext* context) noexcept;
void RetainContextWeakly(ActivityExecutionContext* context) noexcept;
void ReleaseContextWeakly(ActivityExecutionContext* context) noexcept;
bool ContextAlive(const ActivityExecutionContext* context) noexcept;

/// What the contexts of an instance reach it by: the instance clears it when it goes, so that
/// every context it leaves behind finds it gone at once. Counted by the instance and by each
/// context not yet released; the last of them frees it.
struct InstanceLink {
    WorkflowInstance* instance = nullptr;
    uint32_t refs = 0;
};
void ReleaseInstanceLink(InstanceLink* link) noexcept;
}  // namespace detail

/// A shared reference to an execution context, used like a std::shared_ptr: the context
/// counts its references itself, so taking one costs no allocation.
class ContextPtr {
public:
    ContextPtr() noexcept = default;
    ContextPtr(std::nullptr_t) noexcept {}  // NOLINT: a null reference converts
    explicit ContextPtr(ActivityExecutionContext* context) noexcept : context_(context) {
        if (context_ != nullptr) detail::RetainContext(context_);
    }
    ContextPtr(const ContextPtr& other) noexcept : ContextPtr(other.context_) {}
    ContextPtr(ContextPtr&& other) noexcept : context_(std::exchange(other.context_, nullptr)) {}
    ContextPtr& operator=(const ContextPtr& other) noexcept {
        ContextPtr(other).swap(*this);
        return *this;
    }
    ContextPtr& operator=(ContextPtr&& other) noexcept {
        ContextPtr(std::move(other)).swap(*this);
        return *this;
    }
    ContextPtr& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }
    ~ContextPtr() {
        if (context_ != nullptr) detail::ReleaseContext(context_);
    }

    void reset() noexcept { ContextPtr().swap(*this); }
    void swap(ContextPtr& other) noexcept { std::swap(context_, other.context_); }
    [[nodiscard]] ActivityExecutionContext* get() const noexcept { return context_; }
    ActivityExecutionContext& operator*() const noexcept { return *context_; }
    ActivityExecutionContext* operator->() const noexcept { return context_; }
    explicit operator bool() const noexcept { return context_ != nullptr; }

    friend bool operator==(const ContextPtr& a, const ContextPtr& b) noexcept { return a.context_ == b.context_; }
    friend bool operator==(const ContextPtr& a, std::nullptr_t) noexcept { return a.context_ == nullptr; }

private:
    friend class ActivityExecutionContext;
    struct Borrow {};
    /// A reference that counts nothing: a context's reference to itself, handed out (and
    /// copied, which counts) only while something holds the context.
    ContextPtr(ActivityExecutionContext* context, Borrow) noexcept : context_(context) {}
    void Forget() noexcept { context_ = nullptr; }

    ActivityExecutionContext* context_ = nullptr;
};

/// A reference that does not keep its context running, used like a std::weak_ptr: lock()
/// gives the context while anything still holds it, and null afterwards.
class ContextWeakPtr {
public:
    ContextWeakPtr() noexcept = default;
    ContextWeakPtr(const ContextPtr& context) noexcept : context_(context.get()) {  // NOLINT: converts
        if (context_ != nullptr) detail::RetainContextWeakly(context_);
    }
    ContextWeakPtr(const ContextWeakPtr& other) noexcept : context_(other.context_) {
        if (context_ != nullptr) detail::RetainContextWeakly(context_);
    }
    ContextWeakPtr(ContextWeakPtr&& other) noexcept : context_(std::exchange(other.context_, nullptr)) {}
    ContextWeakPtr& operator=(const ContextWeakPtr& other) noexcept {
        ContextWeakPtr(other).swap(*this);
        return *this;
    }
    ContextWeakPtr& operator=(ContextWeakPtr&& other) noexcept {
        ContextWeakPtr(std::move(other)).swap(*this);
        return *this;
    }
    ~ContextWeakPtr() {
        if (context_ != nullptr) detail::ReleaseContextWeakly(context_);
    }

    void reset() noexcept { ContextWeakPtr().swap(*this); }
    void swap(ContextWeakPtr& other) noexcept { std::swap(context_, other.context_); }
    [[nodiscard]] bool expired() const noexcept { return !detail::ContextAlive(context_); }
    [[nodiscard]] ContextPtr lock() const noexcept { return expired() ? ContextPtr() : ContextPtr(context_); }

private:
    ActivityExecutionContext* context_ = nullptr;
};

/// Given when a child is scheduled; called with the parent context and the child element.
using CompletionCallback = gamecore::Delegate<const ContextPtr&, const ElementPtr&>;
/// Kept with a bookmark, never invoked.
using BookmarkCallback = gamecore::Delegate<const std::shared_ptr<Bookmark>&>;

}  // namespace GameCore::Workflow
