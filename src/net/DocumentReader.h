#pragma once
// The reader of the game server's XML documents (verdicts and notices), driven by record
// tables. Every record type lists its own fields once, in declaration order, in its
// Fields() table (element name and the reader of the field); a derived record names its
// base as `Base`, whose fields are read first. One set of templates reads every record:
//
//   - the root is the first top-level element named like the record (bare name);
//   - each field is the first child element named by the record's namespace prefix and
//     the field's name; the prefix is the one the record's own element binds to the
//     record's namespace URI (empty when it binds it as default or not at all);
//   - a value field converts the element's text (Xsd2CppUtil); a nested record or list is
//     made only when its element carries no "i:nil" attribute; every child of a list
//     element is one item, whatever its name;
//   - a field without an element keeps its default, a nested record or list stays null.
//
// A read returns true exactly when the root element was found and the document lies
// within the reader's bounds (kMaxBytes characters, checked before the text is parsed;
// kMaxDepth levels, kMaxElements elements); a document over them is refused with a trace. The out record is always a new record, filled or not.
// Nothing here throws on document content. Each read uses its own parser; every descent
// of the cursor is paired with one ascent.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/Text.h"
#include "engine/events/XmlParser.h"
#include "engine/events/XmlString.h"

namespace xsd2cpp {

/// The value readers of the documents' fields, the nil test and the prefix search. Each
/// value reader reads the text of the element under the parser's cursor into the field and
/// says whether the text was valid; it never throws and never moves the cursor. All but
/// ReadString trim only the space character from both ends first.
class Xsd2CppUtil {
public:
    /// "True" or "False" in any letter case; anything else fails with false.
    static bool ReadBoolean(GameCore::XmlParser& parser, bool& field);
    /// Decimal digits after an optional sign; an empty text or a lone sign reads as 0. The
    /// field is 0 unless the whole text is valid and in range.
    static bool ReadInt32(GameCore::XmlParser& parser, int32_t& field);
    /// The same, without a minus sign.
    static bool ReadUInt32(GameCore::XmlParser& parser, uint32_t& field);
    /// The same syntax; the field accumulates the digits, so a failing text leaves the value
    /// of the digits before the character (or digit) that failed.
    static bool ReadInt64(GameCore::XmlParser& parser, int64_t& field);
    /// A decimal number within +-3.4028230607370965e38, rounded to single precision (a
    /// not-a-number passes); 0 on failure.
    static bool ReadSingle(GameCore::XmlParser& parser, float& field);
    /// The element's text as it stands; null when the parser gives none.
    static bool ReadString(GameCore::XmlParser& parser, gamecore::NullableString& field);
    /// False when the current element carries an attribute named "i:nil" (whatever its value).
    static bool IsNotNil(GameCore::XmlParser& parser);
    /// The prefix under which the current element itself binds the namespace URI; empty when
    /// it binds it as its default namespace or not at all.
    static std::string FindNamespacePrefix(GameCore::XmlParser& parser, std::string_view namespaceUri);

    /// The parsing rules on a text, for the readers above.
    static bool ParseBoolean(std::string_view text, bool& field);
    static bool ParseInt32(std::string_view text, int32_t& field);
    static bool ParseUInt32(std::string_view text, uint32_t& field);
    static bool ParseInt64(std::string_view text, int64_t& field);
    static bool ParseSingle(std::string_view text, float& field);
};

/// One field of a record: its element name and the reader that fills it from the element
/// under the cursor.
template <typename R>
struct Field {
    std::string_view name;
    void (*read)(GameCore::XmlParser& parser, R& record);
};

/// A list field's items.
template <typename Item>
using List = std::vector<std::shared_ptr<Item>>;

class DocumentReader {
public:
    /// No verdict or notice comes near a megabyte; a longer text is not even parsed.
    static constexpr size_t kMaxBytes = size_t{1} << 20;
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxElements = 10'000;

    /// Parses the text and reads the first top-level element named `rootName` into the record.
    template <typename R>
    static bool ReadRoot(const std::shared_ptr<GameCore::XmlString>& text, std::string_view rootName, R& record) {
        if (text && !text->LengthWithin(kMaxBytes)) return RefuseLength(rootName);
        GameCore::XmlParser parser;
        parser.Parse(text);
        parser.Root();
        int elements = 0;
        for (;;) {
            if (++elements > kMaxElements) return Refuse(rootName);
            const gamecore::NullableString name = parser.GetName();
            if (name && *name == rootName) break;
            if (!parser.NextChild()) return false;
        }
        if (!WithinBounds(parser, elements)) return Refuse(rootName);
        ReadContent(parser, record);
        return true;
    }

    /// With the cursor on the record's element; returns with it there.
    template <typename R>
    static bool ReadContent(GameCore::XmlParser& parser, R& record) {
        bool result = true;
        std::string prefix = Xsd2CppUtil::FindNamespacePrefix(parser, R::kNamespace);
        if (!prefix.empty()) prefix += ':';
        if (parser.FirstChild()) result = ReadFields(parser, record, prefix);
        parser.Parent();
        return result;
    }

    /// A list: with the cursor on the list's element; returns with it there.
    template <typename Item>
    static bool ReadContent(GameCore::XmlParser& parser, List<Item>& list) {
        bool result = true;
        if (parser.FirstChild()) result = ReadItems(parser, list);
        parser.Parent();
        return result;
    }

    /// With the cursor below the record's element; returns with it below the same element.
    template <typename R>
    static bool ReadFields(GameCore::XmlParser& parser, R& record, const std::string& prefix) {
        if constexpr (requires { typename R::Base; }) ReadFields<typename R::Base>(parser, record, prefix);
        for (const Field<R>& field : R::Fields()) {
            parser.Parent();
            if (parser.FirstChild(prefix + std::string(field.name))) field.read(parser, record);
        }
        return true;
    }

    /// Every element from the cursor's on, at that level, becomes one item.
    template <typename Item>
    static bool ReadItems(GameCore::XmlParser& parser, List<Item>& list) {
        do {
            auto item = std::make_shared<Item>();
            if (!ReadContent(parser, *item)) return false;
            list.push_back(std::move(item));
        } while (parser.NextChild());
        return true;
    }

    /// A nested record or list field: made and read when its element is not nil.
    template <typename R, typename T, std::shared_ptr<T> R::*Member>
    static void ReadNested(GameCore::XmlParser& parser, R& record) {
        if (!Xsd2CppUtil::IsNotNil(parser)) return;
        record.*Member = std::make_shared<T>();
        ReadContent(parser, *(record.*Member));
    }

    /// Walks the element under the cursor and everything below it, counting elements on top
    /// of `elements`; false as soon as the depth or the count passes its bound. Returns with
    /// the cursor on the same element when it is true.
    static bool WithinBounds(GameCore::XmlParser& parser, int elements);

private:
    static bool Refuse(std::string_view rootName);
    static bool RefuseLength(std::string_view rootName);
};

}  // namespace xsd2cpp

// Rows of a record's Fields() table.
#define GC_XSD_VALUE(Record, Reader, Member) \
    ::xsd2cpp::Field<Record> { #Member, [](::GameCore::XmlParser& p, Record& r) { (void)Reader(p, r.Member); } }
#define GC_XSD_NESTED(Record, Member)                                                                                       \
    ::xsd2cpp::Field<Record> {                                                                                              \
        #Member, &::xsd2cpp::DocumentReader::ReadNested<Record, typename decltype(Record::Member)::element_type, &Record::Member> \
    }
