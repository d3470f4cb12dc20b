// XML texts and the XML parser: one pugixml document per parser, walked with one node
// cursor and one attribute cursor. Names come back as written (prefixes included);
// attributes, namespace declarations among them, in document order. Only the predefined
// entities and character references are expanded: no document type, no external entity.
// A text that is no well-formed document is refused; pugixml alone is lenient, so the
// text is first checked against the rules it lets pass (see WellFormed).

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string_view>
#include <vector>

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

/// A character XML allows in a document, as text or through a reference.
bool IsXmlChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

/// True when the bytes are UTF-8 (shortest forms, no surrogates) of characters XML allows.
bool ValidCharacters(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 1;
        uint32_t c = lead, least = 0;
        if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07u, least = 0x10000;
        else if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0Fu, least = 0x800;
        else if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1Fu, least = 0x80;
        else if (lead >= 0x80) return false;  // a continuation byte, or a lead byte no character has
        if (text.size() - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) return false;
            c = (c << 6) | (next & 0x3Fu);
        }
        if (c < least || (c >= 0xD800 && c <= 0xDFFF) || !IsXmlChar(c)) return false;
        i += length;
    }
    return true;
}

/// True when every '&' of raw (unexpanded) text opens one of the five predefined entities
/// or a character reference to a character XML allows.
bool ValidReferences(std::string_view raw) {
    for (size_t at = raw.find('&'); at != std::string_view::npos; at = raw.find('&', at + 1)) {
        const size_t end = raw.find(';', at);
        if (end == std::string_view::npos) return false;
        const std::string_view name = raw.substr(at + 1, end - at - 1);
        if (name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot") continue;
        if (name.size() < 2 || name[0] != '#') return false;  // an entity this parser does not know
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty()) return false;
        uint32_t value = 0;
        for (char d : digits) {
            uint32_t digit = 0;
            if (d >= '0' && d <= '9') digit = static_cast<uint32_t>(d - '0');
            else if (hex && d >= 'a' && d <= 'f') digit = static_cast<uint32_t>(d - 'a' + 10);
            else if (hex && d >= 'A' && d <= 'F') digit = static_cast<uint32_t>(d - 'A' + 10);
            else return false;
            value = value * (hex ? 16u : 10u) + digit;
            if (value > 0x10FFFF) return false;  // out of range, and no overflow on long digit runs
        }
        if (!IsXmlChar(value)) return false;  // &#0; and the other characters XML excludes
    }
    return true;
}

/// True when an element's attributes have distinct names and values that are well-formed.
bool ValidAttributes(pugi::xml_node element, std::vector<std::string_view>& names) {
    names.clear();
    for (pugi::xml_attribute attribute : element.attributes()) {
        const std::string_view value = attribute.value();
        if (value.find('<') != std::string_view::npos || !ValidReferences(value)) return false;
        names.emplace_back(attribute.name());
    }
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) == names.end();
}

/// The rules pugixml does not enforce: exactly one root element with nothing but comments,
/// processing instructions, a leading declaration and a document type beside it; distinct
/// attribute names; no '<' in an attribute value; only known entities and allowed characters,
/// as UTF-8 or through references.
bool WellFormed(const char* text) {
    if (!ValidCharacters(text)) return false;
    // Parsed raw: text outside the root kept, references left as written.
    constexpr unsigned kRaw = (pugi::parse_default | pugi::parse_fragment | pugi::parse_declaration | pugi::parse_doctype |
                               pugi::parse_comments | pugi::parse_pi) & ~pugi::parse_escapes;
    pugi::xml_document raw;
    if (!raw.load_string(text, kRaw)) return false;
    int elements = 0;
    for (pugi::xml_node node : raw.children()) {
        switch (node.type()) {
            case pugi::node_element: ++elements; break;
            case pugi::node_comment:
            case pugi::node_pi: break;
            case pugi::node_declaration:
                if (node != raw.first_child()) return false;
                break;
            case pugi::node_doctype:
                if (elements != 0) return false;
                break;
            default: return false;  // text or a CDATA section outside the root
        }
    }
    if (elements != 1) return false;
    // Every node below the top level, in document order, without recursion.
    std::vector<std::string_view> names;
    for (pugi::xml_node node = raw.document_element(); node;) {
        if (node.type() == pugi::node_element && !ValidAttributes(node, names)) return false;
        if (node.type() == pugi::node_pcdata && !ValidReferences(node.value())) return false;
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) node = node.parent();
        if (node) node = node.next_sibling();
    }
    return true;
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
    if (text == nullptr || !WellFormed(text)) return 0;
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
