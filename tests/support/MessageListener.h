#pragma once
// A subscriber for bus tests: records "name:Class" for every message it receives and may
// run an action afterwards (post, subscribe, unsubscribe, throw).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bus/Messenger.h"

namespace gamecore::testing {

struct MessageLog {
    std::vector<std::string> lines;
};

struct Listener : Object {
    Listener(std::shared_ptr<MessageLog> log, std::string name) : log(std::move(log)), name(std::move(name)) {}

    template <typename T>
    void On(const std::shared_ptr<T>& message) {
        log->lines.push_back(name + ":" + message->FullTypeName());
        received.push_back(message);
        if (then) then();
    }

    template <typename T>
    GameCore::MessageHandler<T> Handler() {
        return GameCore::MessageHandler<T>::template Bind<&Listener::On<T>>(SharedAs<Listener>());
    }

    std::shared_ptr<MessageLog> log;
    std::string name;
    std::vector<std::shared_ptr<GameCore::Message>> received;
    std::function<void()> then;
};

}  // namespace gamecore::testing
