#pragma once
// The local messages: posted and delivered on this machine only. None has a payload or a
// reader; Serialize keeps the base version, so none can be synchronised.

#include <cstdint>

#include "bus/Message.h"
#include "bus/MessageKinds.h"
#include "types/ConnectionSupport.h"
#include "types/PursuitInstigator.h"

namespace GameCore::Messages {

/// The player enters an event: its session, its id and the connection it runs under.
class OnEnterEvent final : public Message {
public:
    GC_CLASS_NAME("GameCore.Messages.OnEnterEvent")
    OnEnterEvent(int64_t sessionId, uint32_t eventId, ConnectionSupport connection)
        : sessionId_(sessionId), eventId_(eventId), connection_(connection) {}

    [[nodiscard]] uint32_t get_Kind() const override { return gamecore::ClassKind(gamecore::MessageClass::OnEnterEvent); }
    [[nodiscard]] int64_t get_SessionId() const { return sessionId_; }
    [[nodiscard]] uint32_t get_EventId() const { return eventId_; }
    [[nodiscard]] ConnectionSupport get_ConnectionSupport() const { return connection_; }

private:
    int64_t sessionId_;
    uint32_t eventId_;
    ConnectionSupport connection_;
};

/// A pursuit is requested; the flags say what caused it.
class OnPursuitRequested final : public Message {
public:
    GC_CLASS_NAME("GameCore.Messages.OnPursuitRequested")
    explicit OnPursuitRequested(PursuitInstigator instigator) : instigator_(instigator) {}

    [[nodiscard]] uint32_t get_Kind() const override { return gamecore::ClassKind(gamecore::MessageClass::OnPursuitRequested); }
    [[nodiscard]] PursuitInstigator get_Instigator() const { return instigator_; }

private:
    PursuitInstigator instigator_;
};

/// The countdown may resume. Unlike the other classes it keeps its kind in each instance,
/// hashed when it is made; the value is the same.
class OnResumeCountdown final : public Message {
public:
    GC_CLASS_NAME("GameCore.Messages.OnResumeCountdown")
    OnResumeCountdown();
    [[nodiscard]] uint32_t get_Kind() const override { return kind_; }

private:
    uint32_t kind_;
};

class OnEnterSafeHouse final : public Message {
public:
    GC_CLASS_NAME("GameCore.Messages.OnEnterSafeHouse")
    OnEnterSafeHouse() = default;
    [[nodiscard]] uint32_t get_Kind() const override { return gamecore::ClassKind(gamecore::MessageClass::OnEnterSafeHouse); }
};

class OnEnterWorld final : public Message {
public:
    GC_CLASS_NAME("GameCore.Messages.OnEnterWorld")
    OnEnterWorld() = default;
    [[nodiscard]] uint32_t get_Kind() const override { return gamecore::ClassKind(gamecore::MessageClass::OnEnterWorld); }
};

class OnEventReady final : public Message {
public:
    GC_CLASS_NAME("GameCore.Messages.OnEventReady")
    OnEventReady() = default;
    [[nodiscard]] uint32_t get_Kind() const override { return gamecore::ClassKind(gamecore::MessageClass::OnEventReady); }
};

class OnEventStart final : public Message {
public:
    GC_CLASS_NAME("GameCore.Messages.OnEventStart")
    OnEventStart() = default;
    [[nodiscard]] uint32_t get_Kind() const override { return gamecore::ClassKind(gamecore::MessageClass::OnEventStart); }
};

class OnResumePostrace final : public Message {
public:
    GC_CLASS_NAME("GameCore.Messages.OnResumePostrace")
    OnResumePostrace() = default;
    [[nodiscard]] uint32_t get_Kind() const override { return gamecore::ClassKind(gamecore::MessageClass::OnResumePostrace); }
};

class OnInterupt final : public Message {
public:
    GC_CLASS_NAME("GameCore.Messages.OnInterupt")
    OnInterupt() = default;
    [[nodiscard]] uint32_t get_Kind() const override { return gamecore::ClassKind(gamecore::MessageClass::OnInterupt); }
};

class OnExtrapolate final : public Message {
public:
    GC_CLASS_NAME("GameCore.Messages.OnExtrapolate")
    OnExtrapolate() = default;
    [[nodiscard]] uint32_t get_Kind() const override { return gamecore::ClassKind(gamecore::MessageClass::OnExtrapolate); }
};

class OnFinalStrike final : public Message {
public:
    GC_CLASS_NAME("GameCore.Messages.OnFinalStrike")
    OnFinalStrike() = default;
    [[nodiscard]] uint32_t get_Kind() const override { return gamecore::ClassKind(gamecore::MessageClass::OnFinalStrike); }
};

}  // namespace GameCore::Messages
