// The game server's notices as the module reads them: the value rules of their integer
// fields and the document rules (fields by name in any order, the namespace prefix a record
// element declares, the root element by its bare name).

#include <gtest/gtest.h>

#include <climits>

#include "net/Documents.h"
#include "support/ModuleFixture.h"

namespace gamecore::testing {
namespace {

using xsd2cpp::Xsd2CppUtil;
using xsd2cpp::XSD2CPP;

TEST(NoticeValues, IntegersFollowTheDocumentRules) {
    // Spaces are trimmed but a tab is not, and empty text or a lone sign reads as 0. On failure
    // the widths differ: 32 bits gives 0, while 64 bits keeps what it had gathered before the
    // offending character. So 12x leaves 12, and 9223372036854775808 leaves 922337203685477580,
    // the value before the last digit overflowed.
    const struct {
        const char* text;
        bool ok32;
        int32_t value32;
        bool ok64;
        int64_t value64;
    } cases[] = {
        {" 7 ", true, 7, true, 7},
        {"\t7", false, 0, false, 0},
        {"", true, 0, true, 0},
        {"   ", true, 0, true, 0},
        {"+", true, 0, true, 0},
        {"-", true, 0, true, 0},
        {"+5", true, 5, true, 5},
        {"007", true, 7, true, 7},
        {"-2147483648", true, INT32_MIN, true, INT32_MIN},
        {"2147483648", false, 0, true, 2147483648LL},
        {"12x", false, 0, false, 12},
        {"1 2", false, 0, false, 1},
        {"--1", false, 0, false, 0},
        {"0x10", false, 0, false, 0},
        {"-9223372036854775808", false, 0, true, INT64_MIN},
        {"9223372036854775808", false, 0, false, 922337203685477580LL},
        {"99999999999999999999", false, 0, false, 999999999999999999LL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // Starting from 99, which no row expects, shows that both parsers write their output on
        // success and on failure alike.
        int32_t value32 = 99;
        int64_t value64 = 99;
        EXPECT_EQ(Xsd2CppUtil::ParseInt32(c.text, value32), c.ok32);
        EXPECT_EQ(value32, c.value32);
        EXPECT_EQ(Xsd2CppUtil::ParseInt64(c.text, value64), c.ok64);
        EXPECT_EQ(value64, c.value64);
    }
}

using NoticeDocuments = ModuleTest;

TEST_F(NoticeDocuments, FieldsAreFoundByNameUnderTheRecordsOwnPrefix) {
    constexpr const char kUri[] = "http://schemas.datacontract.org/2004/07/Oxar.HALVO.ENGINE.DataLayer.Serialization.Event";
    // The first of two equal names wins, and a field that is absent reads 0. A prefix bound to the
    // URI leads to a:EventSessionId, while a default namespace leaves the names bare. The root
    // must be written exactly EventTimingOut: the i: prefix makes it a different name, whatever
    // URI it is bound to.
    const struct {
        std::string xml;
        bool found;
        int64_t session;
        int64_t milliseconds;
    } cases[] = {
        {"<EventTimingOut><EventSessionId>5</EventSessionId><TimeInMilliseconds>900</TimeInMilliseconds></EventTimingOut>", true, 5, 900},
        {"<EventTimingOut><TimeInMilliseconds>900</TimeInMilliseconds><Other/><EventSessionId>5</EventSessionId></EventTimingOut>", true, 5,
         900},
        {"<EventTimingOut><EventSessionId>5</EventSessionId><EventSessionId>6</EventSessionId></EventTimingOut>", true, 5, 0},
        {std::string("<EventTimingOut xmlns:a=\"") + kUri + "\"><a:EventSessionId>5</a:EventSessionId><EventSessionId>6</EventSessionId>"
         "</EventTimingOut>", true, 5, 0},
        {std::string("<EventTimingOut xmlns=\"") + kUri + "\"><EventSessionId>5</EventSessionId></EventTimingOut>", true, 5, 0},
        {"<i:EventTimingOut xmlns:i=\"x\"><EventSessionId>5</EventSessionId></i:EventTimingOut>", false, 0, 0},
        {"<EventTimedOut><EventSessionId>5</EventSessionId></EventTimedOut>", false, 0, 0},
        {"not a document", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        // A new null pointer for each row, so a record left from the previous row cannot satisfy
        // the checks below.
        std::shared_ptr<XSD2CPP::EventTimingOut> record;
        EXPECT_EQ(XSD2CPP::ReadEventTimingOut(std::make_shared<GameCore::XmlString>(gamecore::NullableString(c.xml)), record), c.found);
        ASSERT_NE(record, nullptr) << "a new record also when the root is not found";
        EXPECT_EQ(record->EventSessionId, c.session);
        EXPECT_EQ(record->TimeInMilliseconds, c.milliseconds);
    }
}

}  // namespace
}  // namespace gamecore::testing
