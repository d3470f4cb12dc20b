#pragma once
// World streaming: the engine's monitor hands out tokens tied to places in the world and
// tells each token's listener when its part of the world streams in and out. Tokens are
// always unowned: a token ends with the monitor's Destroy, never by finalisation.

#include <cstdint>
#include <memory>

#include "core/Object.h"
#include "engine/world/Facade.h"
#include "types/Vector3.h"

namespace GameCore::Streaming {

/// Implemented by module objects that follow a token; the engine calls these.
class ITokenListener {
public:
    GC_INTERFACE_NAME("GameCore.Streaming.ITokenListener")
    virtual ~ITokenListener() = default;
    virtual void OnStreamIn() = 0;
    virtual void OnStreamOut() = 0;
};

}  // namespace GameCore::Streaming

namespace GameCore {

class StreamingToken : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.StreamingToken")
    GC_FACADE_WRAPPERS(StreamingToken, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(StreamingToken, GameCore__StreamingToken__344)

    int32_t GetSectionId() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__StreamingToken__GetSectionId__345, Pointer()); }
    int32_t GetCombinedSectionId() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__StreamingToken__GetCombinedSectionId__346, Pointer()); }
    bool IsNear(const std::shared_ptr<UMath::Vector3>& position, float distance) {
        return gamecore::Forward<bool>(gamecore::engine::GameCore__StreamingToken__IsNear__347, Pointer(), position, distance);
    }
    bool IsOnSection(int32_t section) { return gamecore::Forward<bool>(gamecore::engine::GameCore__StreamingToken__IsOnSection__348, Pointer(), section); }
    /// Hands the engine a host reference to the listener object itself (not a peer). The
    /// engine gives that reference back (Release) when the token is destroyed or listened
    /// to again; a null listener crosses as a null handle. A token over a null pointer
    /// makes no engine call and keeps no reference.
    void Listen(const std::shared_ptr<Streaming::ITokenListener>& listener);
};

class StreamingMonitor : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.StreamingMonitor")
    GC_FACADE_WRAPPERS(StreamingMonitor, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(StreamingMonitor, GameCore__StreamingMonitor___StreamingMonitor__337)

    StreamingMonitor() : StreamingMonitor(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__StreamingMonitor__StreamingMonitor__336());
    }

    /// The engine's token for the place, unowned; null when the engine gives none.
    std::shared_ptr<StreamingToken> Create(const std::shared_ptr<UMath::Vector3>& position, float radius) {
        return gamecore::Unowned<StreamingToken>(gamecore::engine::GameCore__StreamingMonitor__Create__338(Pointer(), position ? position->Pointer() : nullptr, radius));
    }
    /// Ends the token's life in the engine. A null token is never handed on.
    void Destroy(const std::shared_ptr<StreamingToken>& token) {
        if (token == nullptr || token->Pointer() == nullptr) return;
        gamecore::Forward<void>(gamecore::engine::GameCore__StreamingMonitor__Destroy__339, Pointer(), token);
    }
    void Enable() { gamecore::Forward<void>(gamecore::engine::GameCore__StreamingMonitor__Enable__340, Pointer()); }
    void Disable() { gamecore::Forward<void>(gamecore::engine::GameCore__StreamingMonitor__Disable__341, Pointer()); }
    void RefreshTokens() { gamecore::Forward<void>(gamecore::engine::GameCore__StreamingMonitor__RefreshTokens__342, Pointer()); }
    /// Asks the engine to call the token's listener for its present state. A null token is
    /// never handed on (false).
    bool RefreshToken(const std::shared_ptr<StreamingToken>& token) {
        if (token == nullptr || token->Pointer() == nullptr) return false;
        return gamecore::Forward<bool>(gamecore::engine::GameCore__StreamingMonitor__RefreshToken__343, Pointer(), token);
    }
};

}  // namespace GameCore
