#include "engine/world/Streaming.h"

#include "core/CoreState.h"

namespace GameCore {

void StreamingToken::Listen(const std::shared_ptr<Streaming::ITokenListener>& listener) {
    // A token over a null pointer is no engine token: nothing to tell, no reference to keep.
    if (Pointer() == nullptr) return;
    gamecore::HandleTable& handles = gamecore::State().handles;
    void* handle = listener ? handles.Add(std::dynamic_pointer_cast<gamecore::Object>(listener)) : nullptr;
    try {
        gamecore::engine::GameCore__StreamingToken__Listen__349(Pointer(), handle);
    } catch (...) {
        // The engine never received the reference: it is not the engine's to give back.
        if (handle != nullptr) handles.Release(handle);
        throw;
    }
}

}  // namespace GameCore
