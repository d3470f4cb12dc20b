// The server's verdict documents as the module reads them: the value rules of each field
// type, nested records, lists, nil markings and namespace prefixes, and the bounds that
// refuse an oversized document (its length before parsing; its depth and element count).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "net/Documents.h"
#include "support/ModuleFixture.h"

namespace gamecore::testing {
namespace {

using namespace Oxar::HALVO::ENGINE::DataLayer::Serialization::Event;
using xsd2cpp::Xsd2CppUtil;
using xsd2cpp::XSD2CPP;

// The nested-record document binds the prefix a: to this URI on its root. Fields of that record
// are then looked up as a:Name, so a bare element of the same name counts as a different one.
constexpr const char kEventUri[] = "http://schemas.datacontract.org/2004/07/Oxar.HALVO.ENGINE.DataLayer.Serialization.Event";
constexpr const char kLuckyDrawUri[] = "http://schemas.datacontract.org/2004/07/Oxar.HALVO.ENGINE.DataLayer.Serialization.LuckyDraw";

std::shared_ptr<GameCore::XmlString> Xml(const std::string& text) {
    return std::make_shared<GameCore::XmlString>(gamecore::NullableString(text));
}

// Each output variable starts from a value that differs from the result of the refused rows, so
// the test also proves that a refused text overwrites the output with false or zero instead of
// leaving it alone.
TEST(DocumentValues, BooleansUnsignedAndSinglesFollowTheDocumentRules) {
    // Case does not matter and spaces around the word are dropped, but the digit 1 is no boolean
    // here, although XML Schema would accept it. Empty text is refused, unlike for the integers
    // below.
    const struct {
        const char* text;
        bool ok;
        bool value;
    } booleans[] = {{"TRUE", true, true}, {" true ", true, true}, {"False", true, false}, {"1", false, false}, {"", false, false}};
    for (const auto& c : booleans) {
        SCOPED_TRACE(c.text);
        bool value = true;
        EXPECT_EQ(Xsd2CppUtil::ParseBoolean(c.text, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
    // A plus sign is accepted, while a minus sign is refused even before zero. Empty text succeeds
    // with 0. The limit is exact: 4294967295 is read and 4294967296 is refused with 0, not wrapped
    // or cut off.
    const struct {
        const char* text;
        bool ok;
        uint32_t value;
    } unsigneds[] = {{"+5", true, 5}, {"-1", false, 0}, {"-0", false, 0}, {"4294967295", true, 4294967295u}, {"4294967296", false, 0},
                     {"", true, 0}, {"99999999999999999999", false, 0}};
    for (const auto& c : unsigneds) {
        SCOPED_TRACE(c.text);
        uint32_t value = 9;
        EXPECT_EQ(Xsd2CppUtil::ParseUInt32(c.text, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
    // The accepted range ends short of the type's own: 3.4028234663852886e38 is the largest finite
    // float and is refused, while 3.4028230607370965e38, two representable steps below it, is
    // read. Text left over after the number, as in 1.5x, refuses the whole value, and so does
    // empty text.
    const struct {
        const char* text;
        bool ok;
        float value;
    } singles[] = {{"61.5", true, 61.5f},
                   {" 2.5 ", true, 2.5f},
                   {"3.4028230607370965e38", true, 3.4028230607370965e38f},
                   {"-3.4028230607370965e38", true, -3.4028230607370965e38f},
                   {"3.4028234663852886e38", false, 0.0f},
                   {"abc", false, 0.0f},
                   {"1.5x", false, 0.0f},
                   {"", false, 0.0f}};
    for (const auto& c : singles) {
        SCOPED_TRACE(c.text);
        float value = 9.0f;
        EXPECT_EQ(Xsd2CppUtil::ParseSingle(c.text, value), c.ok);
        // Compared exactly, without a tolerance, because rows next to the range limit differ by
        // very few float steps.
        EXPECT_EQ(value, c.value);
    }
    // NaN is tested apart from the table because it compares unequal to itself, so the equality
    // check above could not express it.
    float value = 0.0f;
    EXPECT_TRUE(Xsd2CppUtil::ParseSingle("nan", value));
    EXPECT_TRUE(std::isnan(value)) << "a not-a-number passes the range test";
}

// Names match by exact spelling: no trimming, unlike for booleans and numbers. TopenCap is the
// spelling the converter knows and TokenCap is refused, so correcting the spelling in the enum
// would break the reading of such documents.
TEST(DocumentValues, RewardNamesConvertExactly) {
    const struct {
        const char* name;
        bool ok;
        int32_t value;
    } types[] = {{"PowerupBonus", true, 32}, {"TopenCap", true, 22}, {"TokenCap", false, 0}, {"skilldreadlist", false, 0},
                 {" Evaded", false, 0}, {"", false, 0}};
    for (const auto& c : types) {
        SCOPED_TRACE(c.name);
        enumRewardType value = enumRewardType::Busted;
        EXPECT_EQ(enumRewardTypeConverter::TryParse(std::string(c.name), value), c.ok);
        EXPECT_EQ(static_cast<int32_t>(value), c.value);
    }
    // The variable passes through three values: Rank at the start, Objective after a good name,
    // then Base after a missing one. The last step shows that a refusal does not keep the earlier
    // result.
    enumRewardCategory category = enumRewardCategory::Rank;
    EXPECT_TRUE(enumRewardCategoryConverter::TryParse(std::string("Objective"), category));
    EXPECT_EQ(category, enumRewardCategory::Objective);
    EXPECT_FALSE(enumRewardCategoryConverter::TryParse(std::nullopt, category));
    EXPECT_EQ(category, enumRewardCategory::Base);
    // A number without a name in the enum is written as its digits, not as empty text.
    EXPECT_EQ(gamecore::EnumToString(static_cast<enumRewardCategory>(8)), "8");
}

using VerdictDocuments = ModuleTest;

// Competing elements carry different numbers, so an expectation tells which one was read: 3
// against 9 for Durability, 77 against 78 for EventSessionId, 5 against 6 for CardCount.
TEST_F(VerdictDocuments, NestedRecordsListsAndNilFollowTheDocumentRules) {
    // A prefix applies to the fields of the record whose element declares it. The root declares
    // a:, so its fields carry it. The items and Accolades declare none, so theirs are bare, and
    // LuckyDrawDef declares b: for its own. List items are named Any and Third on purpose, since
    // the item's element name plays no part.
    const std::string xml = std::string("<RouteEventResult xmlns:a=\"") + kEventUri + "\" xmlns:i=\"x\">"
        "<a:Entrants><Any><TopSpeed>61.5</TopSpeed><PersonaId>7</PersonaId><FinishReason>138</FinishReason></Any>"
        "<a:RouteEntrantResult i:nil=\"true\"/><Third><BestLapDurationInMilliseconds>4</BestLapDurationInMilliseconds></Third></a:Entrants>"
        "<a:Durability>3</a:Durability><Durability>9</Durability><a:Unknown>1</a:Unknown><a:EventSessionId>77</a:EventSessionId>"
        "<a:EventSessionId>78</a:EventSessionId>"
        "<a:Accolades><FinalRewards i:nil=\"false\"><Rep>1</Rep></FinalRewards><HasLeveledUp i:nil=\"true\">true</HasLeveledUp>"
        "<OriginalRewards/><RewardInfo/><LuckyDrawDef xmlns:b=\"" + kLuckyDrawUri + "\"><b:CardCount>5</b:CardCount>"
        "<CardCount>6</CardCount></LuckyDrawDef></a:Accolades></RouteEventResult>";
    std::shared_ptr<XSD2CPP::RouteEventResult> verdict;
    ASSERT_TRUE(XSD2CPP::ReadRouteEventResult(Xml(xml), verdict));
    EXPECT_EQ(verdict->Durability, 3) << "the prefixed element, the first of its name";
    EXPECT_EQ(verdict->EventSessionId, 77);
    ASSERT_NE(verdict->Entrants, nullptr);
    ASSERT_EQ(verdict->Entrants->size(), 3u) << "every child of the list is an item, nil or not";
    EXPECT_EQ((*verdict->Entrants)[0]->PersonaId, 7);
    EXPECT_EQ((*verdict->Entrants)[0]->FinishReason, 0x8a);
    EXPECT_FLOAT_EQ((*verdict->Entrants)[0]->TopSpeed, 61.5f);
    // The nil item is still a record that can be dereferenced, with its fields at zero, so code
    // walking the list meets no null pointer for it.
    EXPECT_EQ((*verdict->Entrants)[1]->PersonaId, 0);
    EXPECT_EQ((*verdict->Entrants)[2]->BestLapDurationInMilliseconds, 4u);
    // The nil attribute acts by kind of field: a nested record becomes null even with nil="false"
    // and a Rep inside, while a plain value such as HasLeveledUp is still read from its text.
    const Accolades& accolades = *verdict->Accolades;
    EXPECT_EQ(accolades.FinalRewards, nullptr) << "nil whatever the attribute says";
    EXPECT_TRUE(accolades.HasLeveledUp) << "a value is read whatever its marking";
    // An empty element without the attribute gives a record with default values. That differs from
    // an absent element, which leaves the pointer null, as the empty root below shows.
    ASSERT_NE(accolades.OriginalRewards, nullptr);
    EXPECT_EQ(accolades.OriginalRewards->Rep, 0);
    ASSERT_NE(accolades.RewardInfo, nullptr);
    EXPECT_TRUE(accolades.RewardInfo->empty());
    ASSERT_NE(accolades.LuckyDrawDef, nullptr);
    EXPECT_EQ(accolades.LuckyDrawDef->CardCount, 5);
    EXPECT_EQ(accolades.LuckyDrawDef->CardSet, std::string()) << "no CardSet: the empty text";

    // These reads reuse the verdict filled above. Its three entrants and its accolades must be
    // gone after each one, found or not, which proves that the reader puts a fresh record in place
    // of the old.
    const struct {
        const char* name;
        std::string xml;
        bool found;
    } roots[] = {
        {"a team-escape verdict", "<TeamEscapeEventResult/>", false},
        {"a prefixed root", "<a:RouteEventResult xmlns:a=\"x\"/>", false},
        {"no document", "RouteEventResult", false},
        {"an empty root", "<RouteEventResult/>", true},
    };
    for (const auto& r : roots) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(XSD2CPP::ReadRouteEventResult(Xml(r.xml), verdict), r.found);
        ASSERT_NE(verdict, nullptr);
        EXPECT_EQ(verdict->Entrants, nullptr);
        EXPECT_EQ(verdict->Accolades, nullptr);
    }
    // Here Entrant is a single nested record, not a list as in the route verdict, so its fields
    // sit directly below it.
    std::shared_ptr<XSD2CPP::PursuitEventResult> pursuit;
    ASSERT_TRUE(XSD2CPP::ReadPursuitEventResult(
        Xml("<PursuitEventResult><Heat>2.5</Heat><Evaded>True</Evaded><Entrant><PersonaId>3</PersonaId></Entrant></PursuitEventResult>"),
        pursuit));
    EXPECT_FLOAT_EQ(pursuit->Heat, 2.5f);
    EXPECT_TRUE(pursuit->Evaded);
    EXPECT_EQ(pursuit->Entrant->PersonaId, 3);
}

TEST_F(VerdictDocuments, DocumentsOverTheBoundsAreRefusedWithATrace) {
    // The root is level 1 and the loop adds levels - 1 elements, so nested(32) is the root plus 31
    // nested <d>. EventSessionId comes after them at level 2, which shows that reading goes on
    // correctly past the deep branch.
    auto nested = [](int levels) {
        std::string open, close;
        for (int i = 1; i < levels; ++i) {
            open += "<d>";
            close = "</d>" + close;
        }
        return "<RouteEventResult>" + open + close + "<EventSessionId>5</EventSessionId></RouteEventResult>";
    };
    // Three elements are there before any item: the root, EventSessionId and Entrants. That is why
    // the cases pass 10000 - 3 for exactly 10,000 elements. Text inside an element does not count.
    auto wide = [](int items) {
        std::string xml = "<RouteEventResult><EventSessionId>5</EventSessionId><Entrants>";
        for (int i = 0; i < items; ++i) xml += "<e/>";
        return xml + "</Entrants></RouteEventResult>";
    };
    const struct {
        const char* name;
        std::string xml;
        bool read;
    } cases[] = {
        {"32 levels", nested(32), true},
        {"33 levels", nested(33), false},
        {"10,000 elements", wide(10000 - 3), true},
        {"10,001 elements", wide(10000 - 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<XSD2CPP::RouteEventResult> verdict;
        const size_t before = Console().lines.size();
        EXPECT_EQ(XSD2CPP::ReadRouteEventResult(Xml(c.xml), verdict), c.read);
        // A refused document still yields a record, so this dereference is valid; its session is 0
        // although the text holds 5.
        EXPECT_EQ(verdict->EventSessionId, c.read ? 5 : 0);
        if (c.read) continue;
        ASSERT_EQ(Console().lines.size(), before + 1);
        EXPECT_EQ(Console().lines.back(), "The server's RouteEventResult document is refused: it has more than 32 levels or 10000 elements");
    }
}

// A text longer than any verdict or notice (a megabyte) is refused before the engine
// parses it, whatever it holds: one line, and no parser is made for it.
TEST_F(VerdictDocuments, DocumentsLongerThanAMegabyteAreRefusedBeforeParsing) {
    constexpr size_t kMegabyte = size_t{1} << 20;
    const std::string head = "<RouteEventResult><EventSessionId>5</EventSessionId><Pad v=\"";
    const std::string tail = "\"/></RouteEventResult>";
    // The padding goes into one attribute value, so the length is exact while the document keeps
    // three elements and stays far from the other two bounds. Head and tail take 82 characters, so
    // a megabyte needs 1,048,494 x. A length below 82 would wrap the unsigned subtraction.
    auto padded = [&](size_t length) { return head + std::string(length - head.size() - tail.size(), 'x') + tail; };
    // Each reference is five characters that stand for a single A, so the decoded value would be
    // about 419,000 characters, well under the limit. The refusal therefore shows that the raw
    // text is measured, not what it expands to.
    std::string references = head;
    while (references.size() < 2 * kMegabyte) references += "&#65;";
    references += tail;
    const struct {
        const char* name;
        std::string xml;
        bool read;
    } cases[] = {
        {"a megabyte", padded(kMegabyte), true},
        {"a megabyte and one character", padded(kMegabyte + 1), false},
        {"two megabytes of character references", references, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<XSD2CPP::RouteEventResult> verdict;
        // The string is made before the journal is switched on, so the counts below cover the read
        // alone. The journal is cleared for each row, or calls from the accepted first row would
        // spoil the zero counts of the refused ones.
        auto text = Xml(c.xml);
        const size_t before = Console().lines.size();
        Journal().enabled = true;
        Journal().Clear();
        EXPECT_EQ(XSD2CPP::ReadRouteEventResult(text, verdict), c.read);
        Journal().enabled = false;
        EXPECT_EQ(verdict->EventSessionId, c.read ? 5 : 0);
        EXPECT_EQ(Journal().Count("XmlParser__Parse"), c.read ? 1u : 0u);
        if (c.read) continue;
        EXPECT_EQ(Journal().Count("XmlParser"), 0u) << "no parser is made";
        ASSERT_EQ(Console().lines.size(), before + 1);
        EXPECT_EQ(Console().lines.back(), "The server's RouteEventResult document is refused: it is longer than 1048576 characters");
    }
}

}  // namespace
}  // namespace gamecore::testing
