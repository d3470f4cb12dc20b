#pragma once
// Forwarders shared by the record facades of the packets and results.

#include "core/ExposedCommonBase.h"
#include "core/Text.h"
#include "engine/world/Facade.h"

/// One write-only property: set_Name forwards the value to its engine function.
#define GC_NET_SETTER(Type, Name, Slot) \
    void set_##Name(Type value) { ::gamecore::Forward<void>(::gamecore::engine::Slot, Pointer(), value); }

/// A write-only text: each character goes as its low eight bits, then a NUL, in a buffer
/// valid for the call; a null text is the null-reference error before the engine call.
#define GC_NET_TEXT(Name, Slot)                                                     \
    void Name(const ::gamecore::NullableString& text) {                             \
        ::gamecore::engine::Slot(Pointer(), ::gamecore::ToEngineText(text, #Name)); \
    }

/// A driver's name to the engine. A null name crosses as the empty text: the engine's
/// opponent may have no name, and the request it is part of must still be answered.
#define GC_NET_NAME(Name, Slot)                                                  \
    void Name(const ::gamecore::NullableString& text) {                          \
        ::gamecore::engine::Slot(Pointer(), text ? text->c_str() : "");          \
    }

/// An operation that returns an engine object the record keeps: wrapped unowned, null for null.
#define GC_NET_HELD(Type, Name, Slot) \
    std::shared_ptr<Type> Name() { return Type::FromPointer(::gamecore::engine::Slot(Pointer())); }
