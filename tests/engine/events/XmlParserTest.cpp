// The XML parser's cursor contract, as the readers of the server's documents rely on it:
// a table of documents, each walked step by step with the answer every step must give.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/events/XmlParser.h"
#include "support/ModuleFixture.h"

namespace gamecore {
namespace {

// Drives an XML cursor through a table of documents, checking the answer of each call. Small
// helpers build the steps, a walk pairs them with a document, and one loop parses every document
// with a fresh parser and replays its steps in order, so a step's answer depends on where the
// earlier ones left the cursor. Separate tests cover null and empty arguments, the calls that
// build a document, ownership of the text object, and the parser's entry points looked up in the
// module by type and signature. All the tests work against one simulated world, whose live and
// released counts show when native objects go away.
enum class Op { Root, FirstChild, FirstChildNamed, NextChild, NextChildNamed, Parent, FirstAttribute, NextAttribute, Name, Value, AttributeName, AttributeValue, AttributeValueNamed };

// One parser call with its expected outcome. The op decides which expectation is compared: either
// answer or text, while the other keeps a filler value that nothing reads.
struct Step {
    Op op;
    const char* argument = nullptr;  // the name for the named steps
    bool answer = true;              // the Boolean steps
    // Null and empty are different answers: the value of <C/> is "", while the name after a failed
    // descent is nullopt.
    std::optional<std::string> text = std::nullopt;  // the text steps; nullopt is a null text
};

Step Do(Op op, bool answer = true) { return {op, nullptr, answer, std::nullopt}; }
Step Named(Op op, const char* name, bool answer) { return {op, name, answer, std::nullopt}; }
// Takes an optional so that a caller can expect a null text as well as an empty one; the answer of
// true is only filler here.
Step Text(Op op, std::optional<std::string> text) { return {op, nullptr, true, std::move(text)}; }
Step TextOf(Op op, const char* name, std::optional<std::string> text) { return {op, name, true, std::move(text)}; }

// One document and its steps. The title is what a failure prints, so it should tell the walks
// apart.
struct Walk {
    const char* title;
    // Read as a C string, so it ends at the first NUL; character 0 can therefore be tried only as
    // a reference such as &#0;.
    const char* document;
    bool parses;
    std::vector<Step> steps;
};

// Must equal the URI that the prefixed-names document binds to xmlns:a, which is spelled out again
// in that literal. It has to be defined above kWalks, because the table copies it during dynamic
// initialisation and that runs in order of definition.
const std::string kNs = "http://schemas.datacontract.org/2004/07/Oxar";

/// A text that is no well-formed document: no document, so no root, no name, no next node.
Walk Refused(const char* title, const char* document) {
    // Root comes first, so the two later checks also show that a failed Root leaves the cursor
    // without a current element.
    return {title, document, false, {Do(Op::Root, false), Text(Op::Name, std::nullopt), Do(Op::NextChild, false)}};
}

const std::vector<Walk> kWalks = {
    {"children, values and the end of a level", "<A><B>1</B><C/></A>", true,
     {Do(Op::Root), Text(Op::Name, "A"), Do(Op::FirstChild), Text(Op::Name, "B"), Text(Op::Value, "1"), Do(Op::NextChild),
      Text(Op::Name, "C"), Text(Op::Value, ""), Do(Op::NextChild, false), Do(Op::Parent), Text(Op::Name, "A")}},
    {"a name no child bears, then another name", "<A><B>1</B><C>2</C></A>", true,
     {Do(Op::Root), Named(Op::FirstChildNamed, "X", false), Text(Op::Name, std::nullopt), Do(Op::Parent), Text(Op::Name, "A"),
      Named(Op::FirstChildNamed, "C", true), Text(Op::Value, "2"), Do(Op::Parent), Named(Op::FirstChildNamed, "B", true),
      Text(Op::Value, "1")}},
    {"an empty element", "<A/>", true, {Do(Op::Root), Do(Op::FirstChild, false), Do(Op::Parent), Text(Op::Name, "A"), Text(Op::Value, "")}},
    {"a failed step still descends, and each step is undone by one Parent", "<A><B><D/></B></A>", true,
     {Do(Op::Root), Named(Op::FirstChildNamed, "X", false), Do(Op::FirstChild, false), Text(Op::Name, std::nullopt),
      Do(Op::NextChild, false), Do(Op::Parent), Text(Op::Name, std::nullopt), Do(Op::Parent), Text(Op::Name, "A"),
      Do(Op::FirstChild), Do(Op::FirstChild), Text(Op::Name, "D"), Do(Op::Parent), Do(Op::Parent), Text(Op::Name, "A"),
      Do(Op::Parent, false)}},
    {"prefixed names and namespace declarations as attributes",
     "<s:Result xmlns:s=\"urn:s\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:a=\"http://schemas.datacontract.org/2004/07/Oxar\">"
     "<a:Rank>3</a:Rank><a:Rewards i:nil=\"true\"/></s:Result>",
     true,
     {Do(Op::Root), Text(Op::Name, "s:Result"), Do(Op::FirstAttribute), Text(Op::AttributeName, "xmlns:s"), Text(Op::AttributeValue, "urn:s"),
      Do(Op::NextAttribute), Text(Op::AttributeName, "xmlns:i"), Do(Op::NextAttribute), Text(Op::AttributeName, "xmlns:a"),
      Text(Op::AttributeValue, kNs), Do(Op::NextAttribute, false), Named(Op::FirstChildNamed, "Rank", false), Do(Op::Parent),
      Named(Op::FirstChildNamed, "a:Rank", true), Text(Op::Name, "a:Rank"), Text(Op::Value, "3"), Do(Op::Parent),
      Named(Op::FirstChildNamed, "a:Rewards", true), Do(Op::FirstAttribute), Text(Op::AttributeName, "i:nil"),
      Text(Op::AttributeValue, "true"), TextOf(Op::AttributeValueNamed, "i:nil", "true"), TextOf(Op::AttributeValueNamed, "nil", std::nullopt)}},
    {"walking attributes leaves the node cursor; FirstAttribute starts again", "<A x=\"1\" y=\"2\"><B/></A>", true,
     {Do(Op::Root), Do(Op::FirstAttribute), Do(Op::NextAttribute), Text(Op::AttributeName, "y"), Do(Op::NextAttribute, false),
      Do(Op::FirstAttribute), Text(Op::AttributeName, "x"), Text(Op::Name, "A"), Do(Op::FirstChild), Text(Op::Name, "B"),
      Do(Op::FirstAttribute, false)}},
    {"a list walked item by item", "<L><I>a</I><I>b</I><J>c</J><I>d</I></L>", true,
     {Do(Op::Root), Do(Op::FirstChild), Text(Op::Value, "a"), Named(Op::NextChildNamed, "I", true), Text(Op::Value, "b"),
      Named(Op::NextChildNamed, "I", true), Text(Op::Value, "d"), Named(Op::NextChildNamed, "I", false), Text(Op::Value, "d"),
      Do(Op::Parent), Text(Op::Name, "L")}},
    {"declaration and comment before the root", "<?xml version=\"1.0\"?><!-- c --><R><X>&lt;a &amp; b&gt;</X></R>", true,
     {Do(Op::Root), Text(Op::Name, "R"), Do(Op::NextChild, false), Do(Op::FirstChild), Text(Op::Value, "<a & b>")}},
    {"malformed: no document and no element", "<A><B></A>", false,
     {Do(Op::Root, false), Text(Op::Name, std::nullopt), Do(Op::NextChild, false), Do(Op::FirstChild, false), Do(Op::FirstAttribute, false)}},
    {"plain text is no document", "hello", false, {Do(Op::Root, false), Text(Op::Name, std::nullopt)}},
    {"the empty text is no document", "", false, {Do(Op::Root, false)}},
    Refused("an external entity is never read: refused as unknown", "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><r>&e;</r>"),
    Refused("two root elements", "<a/><b/>"),
    Refused("text after the root", "<a/>junk"),
    Refused("text before the root", "junk<a/>"),
    Refused("a reference after the root", "<a/>&amp;"),
    Refused("a CDATA section outside the root", "<a/><![CDATA[x]]>"),
    Refused("a declaration after the root", "<a/><?xml version=\"1.0\"?>"),
    Refused("a duplicate attribute", "<a x=\"1\" y=\"2\" x=\"3\"/>"),
    Refused("'<' inside an attribute value", "<a x=\"1<2\"/>"),
    Refused("an unknown entity in text", "<a>&nbsp;</a>"),
    Refused("an unknown entity in an attribute", "<a x=\"&foo;\"/>"),
    Refused("an entity declared in the document type", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"),
    Refused("a bare ampersand", "<a>fish & chips</a>"),
    Refused("a reference without its semicolon", "<a>&amp</a>"),
    Refused("invalid UTF-8: a lone continuation byte", "<a>\x80</a>"),
    Refused("invalid UTF-8: a Latin-1 byte", "<a>caf\xe9</a>"),
    Refused("invalid UTF-8: an overlong form", "<a>\xc0\xbc</a>"),
    Refused("invalid UTF-8: a surrogate", "<a>\xed\xa0\x80</a>"),
    Refused("invalid UTF-8: cut short", "<a x=\"\xe2\x82\"/>"),
    Refused("a control character", "<a>\x01</a>"),
    Refused("a character reference out of range", "<a>&#x110000;</a>"),
    Refused("a long character reference out of range", "<a>&#99999999999999999999;</a>"),
    Refused("a reference to character 0", "<a>&#0;</a>"),
    Refused("a reference to character 0 in an attribute", "<a x=\"&#x0;\"/>"),
    Refused("a reference to a surrogate", "<a>&#xD800;</a>"),
    Refused("a reference without digits", "<a>&#x;</a>"),
    {"what is well-formed stays accepted",
     "\xef\xbb\xbf<?xml version=\"1.0\"?><!DOCTYPE a><!-- c --><?pi x?><a x=\"&lt;&#65;&#x42;&quot;\" y='&apos;>'>"
     "caf\xc3\xa9 &#x10FFFF; &#9;<![CDATA[& <]]><!-- & < --></a><!-- d -->\n",
     true,
     {Do(Op::Root), Text(Op::Name, "a"), Text(Op::Value, "caf\xc3\xa9 \xf4\x8f\xbf\xbf \t"), Do(Op::FirstAttribute),
      Text(Op::AttributeValue, "<AB\""), Do(Op::NextAttribute), Text(Op::AttributeValue, "'>"), Do(Op::NextChild, false)}},
};

// A suite name over the shared module fixture, with no state of its own.
struct XmlParserTest : testing::ModuleTest {};

TEST_F(XmlParserTest, CursorContract) {
    for (const Walk& walk : kWalks) {
        SCOPED_TRACE(walk.title);
        // A new parser for each walk keeps one cursor from leaking into the next. Both objects end
        // with the loop body, which the live counts after the loop depend on.
        auto parser = std::make_shared<GameCore::XmlParser>();
        auto text = std::make_shared<GameCore::XmlString>(std::string(walk.document));
        const bool parsed = parser->Parse(text);
        EXPECT_EQ(parsed, walk.parses);
        if (parsed != walk.parses) continue;  // the walk would only repeat the fault
        for (size_t i = 0; i < walk.steps.size(); ++i) {
            // Counts from 0, matching the position in the walk's step list.
            SCOPED_TRACE("step " + std::to_string(i));
            const Step& step = walk.steps[i];
            // The null check is needed because a string cannot be built from a null pointer. Steps
            // without a name get nullopt and never read it.
            NullableString name = step.argument ? NullableString(step.argument) : std::nullopt;
            // Named and unnamed steps differ only in the overload they call. There is no default
            // branch, so a new Op needs its own case here or its steps check nothing.
            switch (step.op) {
                // EXPECT rather than ASSERT lets the walk go on after a mismatch, so later
                // failures in the same walk may only follow from the first.
                case Op::Root: EXPECT_EQ(parser->Root(), step.answer); break;
                case Op::FirstChild: EXPECT_EQ(parser->FirstChild(), step.answer); break;
                case Op::FirstChildNamed: EXPECT_EQ(parser->FirstChild(name), step.answer); break;
                case Op::NextChild: EXPECT_EQ(parser->NextChild(), step.answer); break;
                case Op::NextChildNamed: EXPECT_EQ(parser->NextChild(name), step.answer); break;
                case Op::Parent: EXPECT_EQ(parser->Parent(), step.answer); break;
                case Op::FirstAttribute: EXPECT_EQ(parser->FirstAttribute(), step.answer); break;
                case Op::NextAttribute: EXPECT_EQ(parser->NextAttribute(), step.answer); break;
                case Op::Name: EXPECT_EQ(parser->GetName(), step.text); break;
                case Op::Value: EXPECT_EQ(parser->GetValue(), step.text); break;
                case Op::AttributeName: EXPECT_EQ(parser->GetAttributeName(), step.text); break;
                case Op::AttributeValue: EXPECT_EQ(parser->GetAttributeValue(), step.text); break;
                case Op::AttributeValueNamed: EXPECT_EQ(parser->GetAttributeValue(name), step.text); break;
            }
        }
    }
    EXPECT_EQ(World().objects.Live("GameCore.XmlParser"), 0u) << "every owned parser released with its facade";
    EXPECT_EQ(World().objects.Live("GameCore.XmlString"), 0u);
}

TEST_F(XmlParserTest, NullDocumentsAndNullTexts) {
    auto parser = std::make_shared<GameCore::XmlParser>();
    // The typed empty pointer selects the document overload. A null document is answered with
    // false, whereas a null name further down throws.
    EXPECT_FALSE(parser->Parse(std::shared_ptr<GameCore::XmlString>()));
    EXPECT_FALSE(parser->Root());
    // A parsed document followed by a failed parse leaves no document.
    EXPECT_TRUE(parser->Parse(NullableString("<A/>")));
    EXPECT_FALSE(parser->Parse(NullableString("<A>")));
    EXPECT_FALSE(parser->Root());
    // Switched on only after the parses above, so that the entry count below covers just the two
    // throwing calls.
    Journal().enabled = true;
    // Passing nullopt selects the overload with a name; a null name is an error and does not mean
    // "any child".
    EXPECT_THROW(parser->FirstChild(std::nullopt), NullReferenceError);
    EXPECT_THROW(std::make_shared<GameCore::XmlString>(std::nullopt), NullReferenceError);
    EXPECT_EQ(Journal().entries.size(), 0u) << "a null text never reaches the engine";
    // An empty name reaches the engine as a lone NUL and matches nothing.
    EXPECT_TRUE(parser->Parse(NullableString("<A><B/></A>")));
    EXPECT_TRUE(parser->Root());
    // B is there to be found, so false shows that an empty name is not treated as a wildcard.
    EXPECT_FALSE(parser->FirstChild(NullableString("")));
    // Takes the latest call and cuts its argument list after the first comma and the space behind
    // it. What is left is the name argument, quotes included, hence the expected pair of quotes.
    EXPECT_EQ(Journal().Matching("FirstChild__425").back().arguments.substr(Journal().Matching("FirstChild__425").back().arguments.find(',') + 2), "\"\"");
}

TEST_F(XmlParserTest, BuildSideAndTheTextObject) {
    auto parser = std::make_shared<GameCore::XmlParser>();
    // Nothing was parsed before, so this first child becomes the root element, and the attribute
    // added next lands on it.
    EXPECT_TRUE(parser->AddChild(NullableString("Doc")));
    // The value is given unescaped; the ampersand turns into &amp; only in the text that GetXml
    // returns.
    EXPECT_TRUE(parser->AddAttribute(NullableString("v"), NullableString("1 & 2")));
    EXPECT_TRUE(parser->AddChild(NullableString("Item"), NullableString("x")));
    EXPECT_EQ(parser->GetXml(), NullableString("<Doc v=\"1 &amp; 2\"><Item>x</Item></Doc>"));
    // An empty element name is refused with false, not with an exception.
    EXPECT_FALSE(parser->AddChild(NullableString("")));

    auto text = std::make_shared<GameCore::XmlString>(std::string("<a/>"));
    EXPECT_EQ(text->GetString(), NullableString("<a/>"));
    // A second facade over the same native object, made from its raw pointer and without
    // ownership. The text facade must outlive it.
    auto wrapped = GameCore::XmlString::FromPointer(text->Pointer());
    wrapped.reset();
    EXPECT_EQ(World().objects.Live("GameCore.XmlString"), 1u) << "an unowned wrapper releases nothing";
    text.reset();
    // Exactly one release: a count of 2 would mean that the unowned wrapper had released the
    // object too.
    EXPECT_EQ(World().objects.Released("GameCore.XmlString"), 1u);
}

// Calls the parser as a host would, through plain function pointers: the object travels as a
// void*, Booleans as uint8_t and texts as C strings.
TEST_F(XmlParserTest, TheHostReachesTheParserThroughTheSurface) {
    // The function type is spelled by hand and has to agree with the member named by the two
    // strings, since the call is made through it.
    auto make = module->Entry<void* (*)()>("GameCore.XmlParser", ".ctor()");
    auto parse = module->Entry<uint8_t (*)(void*, const char*)>("GameCore.XmlParser", "Parse(String)");
    auto root = module->Entry<uint8_t (*)(void*)>("GameCore.XmlParser", "Root()");
    auto name = module->Entry<const char* (*)(void*)>("GameCore.XmlParser", "GetName()");
    void* parser = make();
    // Fatal on failure, because every call below passes this pointer on.
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parse(parser, "<x:Top xmlns:x=\"u\"/>"), 1);
    EXPECT_EQ(root(parser), 1);
    EXPECT_STREQ(name(parser), "x:Top");
    // No facade owns this raw pointer, so it must be released by hand. The name is compared before
    // this point, while the parser is still alive.
    module->Release(parser);
    EXPECT_EQ(World().objects.Live("GameCore.XmlParser"), 0u);
}

}  // namespace
}  // namespace gamecore
