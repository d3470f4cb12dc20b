/*
 * Forwards XML work to an engine object that keeps the document and the position in it. A caller
 * parses text, goes to the root, then moves down, along and up; the getters for the current name
 * and value take no node argument, so their answers depend on the moves made before. Children and
 * attributes can also be added, and the XML fetched as text.
 */
#pragma once
// GameCore.XmlParser: the module's only reader of XML. The engine parser holds one parsed
// document with one node cursor and one attribute cursor; the readers of the server's
// documents walk it read-only. Text results are copied at once; a null pointer is a null
// text.

#include <memory>

#include "core/ExposedCommonBase.h"
#include "engine/events/XmlString.h"
#include "engine/world/Facade.h"

namespace GameCore {

// Declares no fields: every method passes Pointer() to the engine, so code sharing one parser
// shares its cursors, and a helper that moves them changes what its caller reads next.
class XmlParser : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.XmlParser")
    GC_FACADE_WRAPPERS(XmlParser, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(XmlParser, GameCore__XmlParser___XmlParser__420)

    /// A new engine parser without a document; owned.
    XmlParser() : XmlParser(Vornic::ExposeTag_NoInitOwned{}) { AdoptPointer(gamecore::engine::GameCore__XmlParser__XmlParser__419()); }

    // The two Parse overloads use separate engine entries, 421 for an XmlString and 422 for plain
    // text. Both hand back the engine's bool, which the caller has to test before walking the
    // document.
    bool Parse(const std::shared_ptr<XmlString>& text) { return gamecore::Forward<bool>(gamecore::engine::GameCore__XmlParser__Parse__421, Pointer(), text); }
    bool Parse(gamecore::NullableString text) { return gamecore::Forward<bool>(gamecore::engine::GameCore__XmlParser__Parse__422, Pointer(), text); }
    bool Root() { return gamecore::Forward<bool>(gamecore::engine::GameCore__XmlParser__Root__423, Pointer()); }
    bool FirstChild() { return gamecore::Forward<bool>(gamecore::engine::GameCore__XmlParser__FirstChild__424, Pointer()); }
    // The name goes to its own engine entry, 425, so matching is left to the engine and not done
    // by a loop here.
    bool FirstChild(gamecore::NullableString name) { return gamecore::Forward<bool>(gamecore::engine::GameCore__XmlParser__FirstChild__425, Pointer(), name); }
    bool NextChild() { return gamecore::Forward<bool>(gamecore::engine::GameCore__XmlParser__NextChild__426, Pointer()); }
    bool NextChild(gamecore::NullableString name) { return gamecore::Forward<bool>(gamecore::engine::GameCore__XmlParser__NextChild__427, Pointer(), name); }
    bool Parent() { return gamecore::Forward<bool>(gamecore::engine::GameCore__XmlParser__Parent__428, Pointer()); }
    bool FirstAttribute() { return gamecore::Forward<bool>(gamecore::engine::GameCore__XmlParser__FirstAttribute__429, Pointer()); }
    bool NextAttribute() { return gamecore::Forward<bool>(gamecore::engine::GameCore__XmlParser__NextAttribute__430, Pointer()); }
    gamecore::NullableString GetName() { return gamecore::Forward<gamecore::NullableString>(gamecore::engine::GameCore__XmlParser__GetName__431, Pointer()); }
    gamecore::NullableString GetValue() { return gamecore::Forward<gamecore::NullableString>(gamecore::engine::GameCore__XmlParser__GetValue__432, Pointer()); }
    gamecore::NullableString GetAttributeName() {
        return gamecore::Forward<gamecore::NullableString>(gamecore::engine::GameCore__XmlParser__GetAttributeName__434, Pointer());
    }
    gamecore::NullableString GetAttributeValue() {
        return gamecore::Forward<gamecore::NullableString>(gamecore::engine::GameCore__XmlParser__GetAttributeValue__435, Pointer());
    }
    // Asks by name instead of reading at the attribute cursor. Its entry is 433 while the cursor
    // form above uses 435, so entry numbers do not follow the order of declaration.
    gamecore::NullableString GetAttributeValue(gamecore::NullableString name) {
        return gamecore::Forward<gamecore::NullableString>(gamecore::engine::GameCore__XmlParser__GetAttributeValue__433, Pointer(), name);
    }
    bool AddChild(gamecore::NullableString name) { return gamecore::Forward<bool>(gamecore::engine::GameCore__XmlParser__AddChild__436, Pointer(), name); }
    // Name and text cross in one call to entry 437; this does not build on the overload above.
    bool AddChild(gamecore::NullableString name, gamecore::NullableString text) {
        return gamecore::Forward<bool>(gamecore::engine::GameCore__XmlParser__AddChild__437, Pointer(), name, text);
    }
    bool AddAttribute(gamecore::NullableString name, gamecore::NullableString value) {
        return gamecore::Forward<bool>(gamecore::engine::GameCore__XmlParser__AddAttribute__438, Pointer(), name, value);
    }
    gamecore::NullableString GetXml() { return gamecore::Forward<gamecore::NullableString>(gamecore::engine::GameCore__XmlParser__GetXml__439, Pointer()); }
};

}  // namespace GameCore
