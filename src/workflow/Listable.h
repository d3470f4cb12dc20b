#pragma once
// Listable: a base that keeps every live, undisposed instance in a registry, in order of
// construction. The registry holds addresses only and keeps nothing alive.

#include <algorithm>
#include <vector>

#include "core/Object.h"
#include "workflow/WorkflowState.h"

namespace GameCore {

class IListable {
public:
    GC_INTERFACE_NAME("GameCore.IListable")
    virtual ~IListable() = default;
};

template <typename T>
class Listable : public gamecore::Object, public IListable {
public:
    Listable() {
        if (gamecore::WorkflowState* state = gamecore::WorkflowIfAlive()) state->timerRegistry.push_back(this);
    }
    ~Listable() override { Dispose(false); }

    /// The first call removes the instance from the registry; later calls do nothing.
    virtual void Dispose(bool disposing) {
        (void)disposing;
        if (disposed_) return;
        disposed_ = true;
        if (gamecore::WorkflowState* state = gamecore::WorkflowIfAlive()) {
            auto& registry = state->timerRegistry;
            auto it = std::find(registry.begin(), registry.end(), static_cast<IListable*>(this));
            if (it != registry.end()) registry.erase(it);
        }
    }
    void Dispose() { Dispose(true); }
    [[nodiscard]] bool IsDisposed() const { return disposed_; }

private:
    bool disposed_ = false;
};

}  // namespace GameCore
