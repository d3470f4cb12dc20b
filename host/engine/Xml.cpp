// XML texts and the XML parser: one pugixml document per parser, walked with one node
// cursor and one attribute cursor. Names come back as written (prefixes included);
// attributes, namespace declarations among them, in document order. Only the predefined
// entities and character references are expanded: no document type, no external entity.

#include <cstring>
#include <sstream>

#include "engine/EngineFunctions.h"
#include "world/World.h"

namespace gchost::engine {

namespace {

HostXmlParser* Parser(void* self) { return TheWorld().objects.Get<HostXmlParser>(self); }

/// The first element child of the node (of that name when one is given); null for none.
pugi::xml_node FirstElement(pugi::xml_node node, const char* name) {
    if (!node) return {};
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && (name == nullptr || std::strcmp(child.name(), name) == 0)) return child;
    return {};
}
pugi::xml_node NextElement(pugi::xml_node node, const char* name) {
    if (!node) return {};
    for (pugi::xml_node next = node.next_sibling(); next; next = next.next_sibling())
        if (next.type() == pugi::node_element && (name == nullptr || std::strcmp(next.name(), name) == 0)) return next;
    return {};
}

void Clear(HostXmlParser& parser) {
    parser.document.reset();
    parser.hasDocument = false;
    parser.parents.clear();
    parser.current = pugi::xml_node();
    parser.attribute = pugi::xml_attribute();
}

uint8_t ParseText(HostXmlParser& parser, const char* text) {
    Clear(parser);
    if (text == nullptr) return 0;
    // Default parsing keeps elements, attributes, text and CDATA; declarations, the
    // document type, comments and processing instructions are not kept.
    pugi::xml_parse_result result = parser.document.load_string(text, pugi::parse_default);
    if (!result || !parser.document.document_element()) {
        Clear(parser);
        return 0;
    }
    parser.hasDocument = true;
    parser.parents.push_back(parser.document);
    return 1;
}

/// Goes down one level below the current node, onto the first matching child or onto no
/// node; the level remembers the node it was entered from, so Parent returns there.
uint8_t Descend(HostXmlParser& parser, const char* name) {
    if (!parser.hasDocument) return 0;
    pugi::xml_node from = parser.current;
    parser.parents.push_back(from);
    parser.current = FirstElement(from, name);
    return parser.current ? 1 : 0;
}

uint8_t Advance(HostXmlParser& parser, const char* name) {
    pugi::xml_node next = NextElement(parser.current, name);
    if (!next) return 0;  // the cursor stays on this level
    parser.current = next;
    return 1;
}

/// The element new children go under: the current one, or a new document's top level.
pugi::xml_node BuildTarget(HostXmlParser& parser) {
    if (parser.current && parser.current.type() == pugi::node_element) return parser.current;
    if (!parser.document.document_element()) return parser.document;
    return {};
}

}  // namespace

void* GameCore__XmlParser__XmlParser__419() { return TheWorld().objects.Make<HostXmlParser>(); }
void GameCore__XmlParser___XmlParser__420(void* self) { TheWorld().objects.Release<HostXmlParser>(self); }
uint8_t GameCore__XmlParser__Parse__421(void* self, void* xmlString) {
    HostXmlParser* parser = Parser(self);
    if (parser == nullptr) return 0;
    HostXmlString* text = TheWorld().objects.Get<HostXmlString>(xmlString);
    if (text == nullptr || text->nullText) {
        Clear(*parser);
        return 0;
    }
    return ParseText(*parser, text->text.c_str());
}
uint8_t GameCore__XmlParser__Parse__422(void* self, const char* text) {
    HostXmlParser* parser = Parser(self);
    return parser ? ParseText(*parser, text) : 0;
}
uint8_t GameCore__XmlParser__Root__423(void* self) {
    HostXmlParser* parser = Parser(self);
    if (parser == nullptr) return 0;
    if (!parser->hasDocument) {
        parser->current = pugi::xml_node();
        return 0;
    }
    parser->parents.assign(1, parser->document);
    parser->current = FirstElement(parser->document, nullptr);
    return parser->current ? 1 : 0;
}
uint8_t GameCore__XmlParser__FirstChild__424(void* self) {
    HostXmlParser* parser = Parser(self);
    return parser ? Descend(*parser, nullptr) : 0;
}
uint8_t GameCore__XmlParser__FirstChild__425(void* self, const char* name) {
    HostXmlParser* parser = Parser(self);
    if (parser == nullptr) return 0;
    if (name == nullptr) name = "";
    return Descend(*parser, name);
}
uint8_t GameCore__XmlParser__NextChild__426(void* self) {
    HostXmlParser* parser = Parser(self);
    return parser ? Advance(*parser, nullptr) : 0;
}
uint8_t GameCore__XmlParser__NextChild__427(void* self, const char* name) {
    HostXmlParser* parser = Parser(self);
    if (parser == nullptr || name == nullptr) return 0;
    return Advance(*parser, name);
}
uint8_t GameCore__XmlParser__Parent__428(void* self) {
    HostXmlParser* parser = Parser(self);
    if (parser == nullptr || parser->parents.size() <= 1) return 0;  // the top level has none
    parser->current = parser->parents.back();
    parser->parents.pop_back();
    return 1;
}
uint8_t GameCore__XmlParser__FirstAttribute__429(void* self) {
    HostXmlParser* parser = Parser(self);
    if (parser == nullptr) return 0;
    parser->attribute = parser->current ? parser->current.first_attribute() : pugi::xml_attribute{};
    return parser->attribute ? 1 : 0;
}
uint8_t GameCore__XmlParser__NextAttribute__430(void* self) {
    HostXmlParser* parser = Parser(self);
    if (parser == nullptr || !parser->attribute) return 0;
    parser->attribute = parser->attribute.next_attribute();
    return parser->attribute ? 1 : 0;
}
const char* GameCore__XmlParser__GetName__431(void* self) {
    HostXmlParser* parser = Parser(self);
    return parser && parser->current ? parser->current.name() : nullptr;
}
const char* GameCore__XmlParser__GetValue__432(void* self) {
    // An element's text; the empty text when it has none (never null for an element).
    HostXmlParser* parser = Parser(self);
    if (parser == nullptr) return nullptr;
    return parser->current ? parser->current.text().get() : "";
}
const char* GameCore__XmlParser__GetAttributeValue__433(void* self, const char* name) {
    HostXmlParser* parser = Parser(self);
    if (parser == nullptr || !parser->current || name == nullptr) return nullptr;
    pugi::xml_attribute found = parser->current.attribute(name);
    return found ? found.value() : nullptr;
}
const char* GameCore__XmlParser__GetAttributeName__434(void* self) {
    HostXmlParser* parser = Parser(self);
    return parser && parser->attribute ? parser->attribute.name() : nullptr;
}
const char* GameCore__XmlParser__GetAttributeValue__435(void* self) {
    HostXmlParser* parser = Parser(self);
    return parser && parser->attribute ? parser->attribute.value() : nullptr;
}
uint8_t GameCore__XmlParser__AddChild__436(void* self, const char* name) {
    HostXmlParser* parser = Parser(self);
    if (parser == nullptr || name == nullptr || *name == '\0') return 0;
    pugi::xml_node target = BuildTarget(*parser);
    if (!target) return 0;
    pugi::xml_node child = target.append_child(name);
    if (!child) return 0;
    if (target == parser->document) {  // a new document: the cursor stands on its root
        parser->hasDocument = true;
        parser->parents.assign(1, parser->document);
        parser->current = child;
    }
    return 1;
}
uint8_t GameCore__XmlParser__AddChild__437(void* self, const char* name, const char* text) {
    HostXmlParser* parser = Parser(self);
    if (parser == nullptr || name == nullptr || *name == '\0' || text == nullptr) return 0;
    pugi::xml_node target = BuildTarget(*parser);
    if (!target) return 0;
    pugi::xml_node child = target.append_child(name);
    if (!child || !child.text().set(text)) return 0;
    if (target == parser->document) {
        parser->hasDocument = true;
        parser->parents.assign(1, parser->document);
        parser->current = child;
    }
    return 1;
}
uint8_t GameCore__XmlParser__AddAttribute__438(void* self, const char* name, const char* value) {
    HostXmlParser* parser = Parser(self);
    if (parser == nullptr || name == nullptr || *name == '\0' || value == nullptr) return 0;
    if (!parser->current || parser->current.type() != pugi::node_element) return 0;
    pugi::xml_attribute attribute = parser->current.append_attribute(name);
    return attribute && attribute.set_value(value) ? 1 : 0;
}
const char* GameCore__XmlParser__GetXml__439(void* self) {
    HostXmlParser* parser = Parser(self);
    if (parser == nullptr) return nullptr;
    std::ostringstream out;
    parser->document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    parser->text = out.str();
    return parser->text.c_str();
}

void GameCore__XmlString__440(void* self) { TheWorld().objects.Release<HostXmlString>(self); }
void* GameCore__XmlString__XmlString__441(const char* text) {
    auto* xml = TheWorld().objects.Make<HostXmlString>();
    if (text != nullptr) xml->text = text;
    else xml->nullText = true;
    return xml;
}
const char* GameCore__XmlString__GetString__442(void* self) {
    HostXmlString* xml = TheWorld().objects.Get<HostXmlString>(self);
    return xml && !xml->nullText ? xml->text.c_str() : nullptr;
}

}  // namespace gchost::engine
