#pragma once
// GameCore.Message: base of the gameplay messages. Each class has one kind (the engine's
// hash of its full name); a message is posted on a port for local delivery, or
// synchronised on a port to the other players' machines only.

#include <cstdint>
#include <exception>
#include <memory>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/Object.h"

namespace GameCore {

class Message : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Message")

    /// The kind of the message's class.
    [[nodiscard]] virtual uint32_t get_Kind() const = 0;

    /// Queues this message for local delivery on the port (delivered by the next dispatch).
    void Post(uint32_t port);
    /// Sends this message's record to the other players' machines; never delivered here.
    void Synchronize(uint32_t port);

    /// Writes the message's own fields at the writer's position. Messages that never travel
    /// keep this version, which raises the not-implemented error.
    virtual void Serialize(gamecore::BinaryWriter& writer) const;
    /// The same, as the host calls it with a writer reference (null is the null-reference error).
    void Serialize(const std::shared_ptr<gamecore::BinaryWriter>& writer);

    /// The base reader: always the not-implemented error.
    static gamecore::ObjectPtr Deserialize(gamecore::BinaryReader* reader);

    /// What kept the message from being built whole, for a message whose content is read
    /// from the engine as it is built (an answer the engine could not give); null for a
    /// whole message. Such a message is posted and delivered as any other, and every step
    /// that waits for it fails with that error (the message-handler activities), so that a
    /// step waiting for an answer built from engine calls fails when the answer cannot be
    /// built, rather than wait for ever.
    [[nodiscard]] const std::exception_ptr& get_BuildFailure() const { return buildFailure_; }

protected:
    /// Keeps the error being handled (the reading of the message's content from the engine
    /// failed) as the message's build failure, and traces it.
    void KeepBuildFailure();

private:
    std::exception_ptr buildFailure_;
};

/// The reader every network message's construct handler requires: a handler run without
/// one (a message class named where another kind of object was expected) fails cleanly.
gamecore::BinaryReader& RequireReader(gamecore::BinaryReader* reader, const char* className);

}  // namespace GameCore
