/*
 * Covers the text the module makes for itself: composite formatting with its specifiers, the trace
 * lines built on it, and the time span arithmetic whose results are also formatted here.
 * Formatting and tracing treat a bad format differently, as the one throws and the other still
 * writes a line. Most checks are tables of named rows, where the name is put into the failure
 * message.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/TimeSpan.h"
#include "core/Trace.h"
#include "support/ModuleFixture.h"

namespace gamecore {
namespace {

TEST(Format, CompositeItems) {
    // The texts are made while the table is built, so a row that throws ends the test before any
    // row is compared. In "{{{0}}}" the outer pairs are escapes around the item, giving "{7}". The
    // -1 is a 32-bit int, hence eight F digits. The smallest 64-bit integer has no positive
    // counterpart in its type, so its digits cannot come from simply negating it.
    const struct {
        const char* name;
        std::string text;
        const char* expected;
    } cases[] = {
        {"placeholders in any order", Format("{1}-{0}-{1}", 1, "b"), "b-1-b"},
        {"escaped braces", Format("{{{0}}}", 7), "{7}"},
        {"right alignment", Format("[{0,5}]", 42), "[   42]"},
        {"left alignment", Format("[{0,-5}]", 42), "[42   ]"},
        {"booleans", Format("{0} {1}", true, false), "True False"},
        {"single with 7 digits", Format("{0}", 1.0f / 3.0f), "0.3333333"},
        {"double with 15 digits", Format("{0}", 1.0 / 3.0), "0.333333333333333"},
        {"whole single", Format("{0}", 120.0f), "120"},
        {"large single goes exponential", Format("{0}", 12345678.0f), "1.234568E+07"},
        {"fixed", Format("{0:F2}", 3.14159), "3.14"},
        {"fixed of an integer", Format("{0:F1}", 5), "5.0"},
        {"number grouping", Format("{0:N0}", 1234567), "1,234,567"},
        {"decimal padding", Format("{0:D3}", 7), "007"},
        {"negative decimal padding", Format("{0:D3}", -7), "-007"},
        {"hexadecimal", Format("{0:X8}", 0xBEEFu), "0000BEEF"},
        {"lower-case hexadecimal", Format("{0:x}", 255), "ff"},
        {"hexadecimal of a negative", Format("{0:X}", -1), "FFFFFFFF"},
        {"exponential", Format("{0:E2}", 12345.0), "1.23E+004"},
        {"percent", Format("{0:P1}", 0.256), "25.6 %"},
        {"custom zeros", Format("{0:00}:{1:000}", 5, 42), "05:042"},
        {"custom decimals", Format("{0:0.00}", 2.5), "2.50"},
        {"null text is empty", Format("[{0}]", static_cast<const char*>(nullptr)), "[]"},
        {"time span", Format("{0}", TimeSpan(15'000'000)), "00:00:01.5000000"},
        {"negative time span", Format("{0}", TimeSpan(-15'000'000)), "-00:00:01.5000000"},
        {"long time span", Format("{0}", TimeSpan(TimeSpan::kTicksPerDay + TimeSpan::kTicksPerHour)), "1.01:00:00"},
        {"smallest integer", Format("{0}", std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {"not a number", Format("{0}", std::numeric_limits<double>::quiet_NaN()), "NaN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, c.expected);
    }
}

TEST(Format, MalformedFormatsAreFormatErrors) {
    EXPECT_THROW(Format("{1}", 0), FormatError);        // index beyond the arguments
    EXPECT_THROW(Format("{0", 0), FormatError);         // unclosed
    EXPECT_THROW(Format("}", 0), FormatError);          // stray close
    EXPECT_THROW(Format("{x}", 0), FormatError);        // not an index
    EXPECT_THROW(Format("{0:D2}", 1.5), FormatError);   // integral specifier on a double
    // The index is larger than 32 bits can hold; it has to be refused, not wrapped round to some
    // index that exists.
    EXPECT_THROW(Format("{99999999999}", 0), FormatError);
}

struct TraceTest : testing::ModuleTest {};

TEST_F(TraceTest, LinesAreTheFormattedTextWhicheverWayTheyAreMade) {
    // An object whose text traces a line of its own while the outer line is being made.
    struct Noisy : Object {
        // Tracing from here re-enters Trace before the outer line is finished, so a line buffer
        // shared by both would mix the two texts.
        [[nodiscard]] std::string ToString() const override {
            Trace("inner {0}", "line");
            return "noisy";
        }
    };
    Noisy noisy;
    const std::string longText(600, 'x');
    // The list is compared whole at the end, so lines written earlier must go first.
    Console().Clear();
    Trace("CS: Executing activity {0}", "A");            // text parts and a text argument
    Trace("{0}/{1} {0}", "a", 7);                         // a number: the full formatting
    Trace("{{escaped}} {0,3}", 5);                        // escapes and alignment
    // Format throws for the same mistake; a trace must not fail its caller, so the unformatted
    // text is written instead.
    Trace("missing {1}", "x");                            // a missing argument: the format itself
    Trace("object {0}", &noisy);                          // the inner line comes first
    Trace("long {0}", longText);                          // longer than the quick line
    Trace(std::string("made at run time {0}"), true);
    // Seven calls give eight lines, because making the text of the object adds one of its own.
    EXPECT_EQ(Console().lines, (std::vector<std::string>{"CS: Executing activity A", "a/7 a", "{escaped}   5",
                                                         "missing {1}", "inner line", "object noisy",
                                                         "long " + longText, "made at run time True"}));
}

TEST(TimeSpan, ConversionsSaturate) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // A tick is a ten-millionth of a second, so 1.5 seconds are 15,000,000 ticks. Converting a
    // double outside the 64-bit range, or a NaN, to an integer is undefined in C++, as is signed
    // overflow in the sums, so each of these needs a defined result: the nearest limit, or 0 for
    // NaN.
    const struct {
        const char* name;
        TimeSpan span;
        int64_t ticks;
    } cases[] = {
        {"one and a half seconds", TimeSpan::FromSeconds(1.5), 15'000'000},
        {"far above range", TimeSpan::FromSeconds(1e300), kMax},
        {"far below range", TimeSpan::FromSeconds(-1e300), kMin},
        {"not a number", TimeSpan::FromMilliseconds(std::numeric_limits<double>::quiet_NaN()), 0},
        {"sum past the top", TimeSpan(kMax) + TimeSpan(1), kMax},
        {"difference past the bottom", TimeSpan(kMin) - TimeSpan(1), kMin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.span.Ticks(), c.ticks);
    }
}

}  // namespace
}  // namespace gamecore
