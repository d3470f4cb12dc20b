#include <gtest/gtest.h>

#include <string>

#include "runtime/PrintableText.h"

namespace gchost {
namespace {

// A character that is not printable text, and a byte that is not part of well-formed UTF-8
// (a stray continuation, a lead without its continuations, an overlong form, a surrogate,
// beyond U+10FFFF), is escaped; everything else stands; a printable text stays as it is.
TEST(PrintableText, EscapesWhatIsNotPrintableAndNothingElse) {
    const struct {
        const char* name;
        std::string text, printable;
    } cases[] = {
        {"printable ASCII, quotes and backslashes", "a \"b\" \\n 'c'", "a \"b\" \\n 'c'"},
        {"Latin-1 and beyond", "\xC2\xA0\xC3\xA9\xC3\xBF \xE2\x82\xAC \xF0\x9F\x8F\x81", "\xC2\xA0\xC3\xA9\xC3\xBF \xE2\x82\xAC \xF0\x9F\x8F\x81"},
        {"C0 controls", std::string("a\0b\tc\nd\re\x1B[2J", 13), "a‹U+0000›b‹U+0009›c‹U+000A›d‹U+000D›e‹U+001B›[2J"},
        {"DEL and C1", "\x7F\xC2\x80\xC2\x85\xC2\x9F", "‹U+007F›‹U+0080›‹U+0085›‹U+009F›"},
        {"separators and bidirectional controls", "\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAE\xE2\x81\xA6\xD8\x9C\xE2\x80\x8E",
         "‹U+2028›‹U+2029›‹U+202E›‹U+2066›‹U+061C›‹U+200E›"},
        {"a stray continuation", "a\x80" "b", "a‹0x80›b"},
        {"a lead cut short", "a\xC3", "a‹0xC3›"},
        {"a lead before another lead", "\xE2\x82\xC3\xA9", "‹0xE2›‹0x82›\xC3\xA9"},
        {"overlong forms", "\xC0\xAF\xE0\x80\xAF", "‹0xC0›‹0xAF›‹0xE0›‹0x80›‹0xAF›"},
        {"a surrogate", "\xED\xA0\x80", "‹0xED›‹0xA0›‹0x80›"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80\xF5", "‹0xF4›‹0x90›‹0x80›‹0x80›‹0xF5›"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Printable(c.text), c.printable);
        EXPECT_EQ(Printable(c.printable), c.printable) << "written again, unchanged";
    }
}

// A JSON text keeps its own characters and escapes; within its texts, what the plain output
// escapes becomes a JSON escape, so that the text reads back the same.
TEST(PrintableText, JsonTextsEscapeWhatIsNotPrintable) {
    const struct {
        const char* name;
        std::string json, printable;
    } cases[] = {
        {"lines and escapes between and in texts", "{\n  \"a\\\"\\\\\": [\"\\n\\u0085\"]\n}", "{\n  \"a\\\"\\\\\": [\"\\n\\u0085\"]\n}"},
        {"Latin-1 and beyond stand", "\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8F\x81\"", "\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8F\x81\""},
        {"DEL and C1 after an escaped quote", "[\"\\\"\x7F\xC2\x85\", \"\xC2\x80\xC2\x9F\"]", "[\"\\\"\\u007f\\u0085\", \"\\u0080\\u009f\"]"},
        {"separators and bidirectional controls", "\"\xE2\x80\xA8\xE2\x80\xAE\xD8\x9C\"", "\"\\u2028\\u202e\\u061c\""},
        {"a byte of no character", "\"a\xFF\"", "\"a\\ufffd\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PrintableJson(c.json), c.printable);
    }
}

TEST(PrintableText, PrintableAsciiIsEveryByteFromSpaceToTilde) {
    for (const size_t length : {1, 15, 16, 17, 40})
        for (size_t at = 0; at < length; ++at)
            for (int byte = 0; byte < 256; ++byte) {
                std::string text(length, 'x');
                text[at] = static_cast<char>(byte);
                EXPECT_EQ(PrintableAscii(text), byte >= 0x20 && byte <= 0x7E) << "byte " << byte << " at " << at << " of " << length;
            }
    EXPECT_TRUE(PrintableAscii(""));
}

// A text is cut after its first `longest` characters, never within one, whatever their width;
// a byte that begins no character counts as one (it is shown as one: "‹0xFF›").
TEST(PrintableText, ShortenedKeepsTheFirstCharactersWhole) {
    const struct {
        const char* name;
        std::string text;
        size_t longest;
        std::string shortened;
    } cases[] = {
        {"as long as allowed", "abcdef", 6, "abcdef"},
        {"one character more", "abcdefg", 6, "abcdef..."},
        {"two bytes a character, as long as allowed", "abcd\xC3\xA9z", 6, "abcd\xC3\xA9z"},
        {"two bytes a character, cut after it", "abcd\xC3\xA9z", 5, "abcd\xC3\xA9..."},
        {"three bytes a character", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", 2, "\xE2\x82\xAC\xE2\x82\xAC..."},
        {"four bytes a character", "ab\xF0\x9F\x8F\x81z", 3, "ab\xF0\x9F\x8F\x81..."},
        {"a byte that begins none", "a\xFF\xFF\xFF" "b", 3, "a\xFF\xFF..."},
        {"nothing kept", "\xC3\xA9", 0, "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Shortened(c.text, c.longest), c.shortened);
    }
}

}  // namespace
}  // namespace gchost
