#pragma once
// Surface forms of the message readers: the host names a reader by handle.

#include <memory>

#include "bus/Activator.h"
#include "core/BinaryReader.h"

namespace gamecore::surface {

/// `Deserialize(System.IO.BinaryReader)`: runs a construct handler on the reader behind a
/// handle (a null reader is the handler's error).
template <GameCore::Activator::ConstructHandler Handler>
ObjectPtr DeserializeFromHandle(std::shared_ptr<BinaryReader> reader) {
    return Handler(reader.get());
}

}  // namespace gamecore::surface
