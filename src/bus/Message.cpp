/*
 * Gives the message base its bodies. Posting and synchronising pass a shared reference to the
 * message itself on to the Messenger, while the base Serialize and Deserialize only raise the
 * not-implemented error. RequireReader lets construct handlers turn a missing reader into an error
 * before they read.
 */
#include "bus/Message.h"

#include <string>

#include "bus/Messenger.h"
#include "core/Trace.h"

namespace GameCore {

void Message::Post(uint32_t port) { Messenger::Post(SharedAs<Message>(), port); }

void Message::Synchronize(uint32_t port) { Messenger::Synchronize(SharedAs<Message>(), port); }

void Message::Serialize(gamecore::BinaryWriter& /*writer*/) const {
    gamecore::Throw<gamecore::NotImplementedError>("{0} has no payload and cannot be serialised", FullTypeName());
}

void Message::Serialize(const std::shared_ptr<gamecore::BinaryWriter>& writer) {
    Serialize(gamecore::Deref(writer, "GameCore.Message.Serialize"));
}

gamecore::ObjectPtr Message::Deserialize(gamecore::BinaryReader* /*reader*/) {
    gamecore::Throw<gamecore::NotImplementedError>("GameCore.Message.Deserialize is not implemented");
}

void Message::KeepBuildFailure() {
    // Must run while an error is being handled: outside a catch block current_exception gives
    // null, and rethrowing null is undefined. The rethrow below only recovers the text for the
    // trace.
    buildFailure_ = std::current_exception();
    std::string why = "an unknown error";
    try {
        std::rethrow_exception(buildFailure_);
    } catch (const std::exception& error) {
        why = gamecore::DescribeError(error);
    } catch (...) {
    }
    gamecore::Trace("{0}: its content could not be read from the engine: {1}; the steps waiting for it fail", FullTypeName(), why);
}

gamecore::BinaryReader& RequireReader(gamecore::BinaryReader* reader, const char* className) {
    if (reader == nullptr)
        gamecore::Throw<gamecore::ArgumentNullError>("{0} is a network message and is built only from a received record",
                                                     className);
    return *reader;
}

}  // namespace GameCore
