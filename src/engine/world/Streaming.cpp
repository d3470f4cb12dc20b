#include "engine/world/Streaming.h"

#include "core/CoreState.h"

namespace GameCore {

void StreamingToken::Listen(const std::shared_ptr<Streaming::ITokenListener>& listener) {
    void* handle = listener ? gamecore::State().handles.Add(std::dynamic_pointer_cast<gamecore::Object>(listener)) : nullptr;
    gamecore::engine::GameCore__StreamingToken__Listen__349(Pointer(), handle);
}

}  // namespace GameCore
