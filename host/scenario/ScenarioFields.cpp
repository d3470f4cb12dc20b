#include "scenario/ScenarioFields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "runtime/PrintableText.h"
#include "runtime/Runtime.h"
#include "scenario/Scenario.h"
#include "world/World.h"

namespace gchost::scenario {

namespace {

bool IsHex(std::string_view text) { return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'); }

bool AllDigits(std::string_view text) { return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos; }

/// The magnitude of a decimal or 0x text; nothing when the text is neither or does not fit.
std::optional<uint64_t> Magnitude(std::string_view text) {
    const bool hex = IsHex(text);
    if (hex) text.remove_prefix(2);
    if (text.empty() || text.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string_view::npos)
        return std::nullopt;
    uint64_t value = 0;
    auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value, hex ? 16 : 10);
    if (error != std::errc() || stop != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string Range(int64_t low, int64_t high) { return std::to_string(low) + " to " + std::to_string(high); }

/// Texts are compared on at most this many characters each.
constexpr size_t kLongestCompared = 64;

/// The edit distance of the texts' first kLongestCompared characters, plus what the lengths
/// of the rest differ by: enough to find the name meant by a slip of the keyboard, in a time
/// that no length of text can stretch (a key of megabytes is no slip).
size_t Distance(std::string_view a, std::string_view b) {
    const size_t restA = a.size() - std::min(a.size(), kLongestCompared), restB = b.size() - std::min(b.size(), kLongestCompared);
    const size_t beyond = restA > restB ? restA - restB : restB - restA;
    a = a.substr(0, kLongestCompared);
    b = b.substr(0, kLongestCompared);
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()] + beyond;
}

}  // namespace

void Fail(const std::string& where, const std::string& what) { throw ScenarioError(where + ": " + what); }

namespace {

constexpr size_t kLongestShown = 60;

/// A name from the file (a key) as a place shows it: cut when long. The error that shows it
/// is written as printable text (ScenarioError).
std::string PlaceName(std::string_view name) { return Shortened(name, kLongestShown); }

/// A literal as an error shows it, in the quotes it came in: cut when long.
std::string Literal(std::string_view text) { return "'" + Shortened(text, kLongestShown) + "'"; }

/// Bytes enough for more than kLongestShown characters (a character takes four at most).
constexpr size_t kShownBytes = 4 * (kLongestShown + 1);

/// Appends the value as dump() writes it, stopping once `text` holds kShownBytes, and so more
/// characters than are shown; the nesting followed is therefore never deeper than kShownBytes.
void Write(const Json& value, std::string& text) {
    if (text.size() >= kShownBytes) return;
    if (value.is_array()) {
        text += '[';
        for (size_t i = 0; i < value.size() && text.size() < kShownBytes; ++i) {
            if (i > 0) text += ',';
            Write(value[i], text);
        }
        text += ']';
    } else if (value.is_object()) {
        text += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end() && text.size() < kShownBytes; ++it) {
            if (!first) text += ',';
            first = false;
            Write(Json(it.key()), text);
            text += ':';
            Write(it.value(), text);
        }
        text += '}';
    } else if (value.is_string() && value.get_ref<const std::string&>().size() > kShownBytes) {
        // Its first kShownBytes hold more than kLongestShown characters whole, whatever is cut after them.
        text += Json(value.get_ref<const std::string&>().substr(0, kShownBytes)).dump(-1, ' ', false, Json::error_handler_t::replace);
    } else {
        text += value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

/// The places of a JSON text as a SAX parser passes them: the keys seen in each open
/// object, the index in each open array.
class DuplicateKeys final : public nlohmann::json_sax<Json> {
public:
    explicit DuplicateKeys(const std::string& text) : text_(text) {}
    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override {
        Value();
        open_.push_back({});
        return true;
    }
    bool key(string_t& name) override {
        Open& object = open_.back();
        object.key = name;
        if (!object.keys.insert(name).second) Fail(Place(), "this key appears twice in its object (only one can hold)");
        return true;
    }
    bool end_object() override {
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        Value();
        open_.emplace_back().array = true;
        return true;
    }
    bool end_array() override {
        open_.pop_back();
        return true;
    }
    /// The first error of the text, as one line: its line and column, what was wrong, and
    /// the literal read cut to a readable length.
    bool parse_error(std::size_t position, const std::string& lastToken, const nlohmann::detail::exception& error) override {
        std::string what = error.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error
        // while parsing value - invalid literal; last read: '…'; expected …": the kind in
        // brackets goes, and the literal, quoted within, is cut.
        if (const size_t bracket = what.find("] "); what.starts_with("[json.exception.") && bracket != std::string::npos)
            what.erase(0, bracket + 2);
        if (const size_t at = what.find("'" + lastToken + "'"); !lastToken.empty() && at != std::string::npos)
            what.replace(at, lastToken.size() + 2, Literal(lastToken));
        if (error.id == 406)  // a number beyond a double: valid JSON, but no value the file can mean
            Fail(PlaceOfValue(), "the number " + Literal(lastToken) + " is too large for a double (" +
                                     LineAndColumn(position - std::min(position, lastToken.size())) + ")");
        if (what.starts_with("parse error at line ")) Fail("not valid JSON", what);
        Fail("not valid JSON", LineAndColumn(position) + ": " + what);
    }

private:
    struct Open {
        bool array = false;
        size_t index = 0;       // of an array: the elements begun so far
        std::string key;        // of an object: the latest key
        std::set<std::string> keys;
    };

    /// A value begins: it is the next element of an open array.
    bool Value() {
        if (!open_.empty() && open_.back().array) ++open_.back().index;
        return true;
    }

    /// The place of the latest value begun.
    std::string Place() const { return PlaceOf(false); }
    /// The place of the value being read (not yet begun).
    std::string PlaceOfValue() const {
        const std::string place = PlaceOf(true);
        return place.empty() ? std::string("the scenario") : place;
    }
    std::string PlaceOf(bool next) const {
        std::string place;
        for (size_t i = 0; i < open_.size(); ++i) {
            const Open& open = open_[i];
            const bool innermost = i + 1 == open_.size();
            if (open.array) place += "[" + std::to_string(next && innermost ? open.index : open.index - 1) + "]";
            else place += (place.empty() ? "" : ".") + PlaceName(open.key);
        }
        return place;
    }

    /// "line L, column C" (both from 1) of the byte at a 0-based offset of the text.
    std::string LineAndColumn(size_t offset) const {
        offset = std::min(offset, text_.size());
        const auto at = text_.begin() + static_cast<std::ptrdiff_t>(offset);
        const size_t line = 1 + static_cast<size_t>(std::count(text_.begin(), at, '\n'));
        const size_t lineStart = offset == 0 ? 0 : text_.rfind('\n', offset - 1);
        const size_t column = 1 + (lineStart == std::string::npos || offset == 0 ? offset : offset - lineStart - 1);
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
    }

    const std::string& text_;
    std::vector<Open> open_;
};

}  // namespace

std::string Shown(const Json& value) {
    std::string text;
    Write(value, text);
    return Shortened(text, kLongestShown);
}

void RefuseBadJson(const std::string& text) {
    DuplicateKeys sax(text);
    Json::sax_parse(text, &sax);
}

std::string Nearest(std::string_view text, const std::vector<std::string>& names) {
    const std::string* nearest = nullptr;
    size_t best = SIZE_MAX;
    for (const std::string& name : names) {
        const size_t distance = Distance(text, name);
        if (distance < best) {
            best = distance;
            nearest = &name;
        }
    }
    return nearest == nullptr ? std::string() : *nearest;
}

std::string Item(const std::string& where, size_t index) { return where + "[" + std::to_string(index) + "]"; }

int64_t Integer(const Json& value, int64_t low, int64_t high, const std::string& where) {
    auto refuse = [&]() -> int64_t {
        Fail(where, "expected a whole number from " + Range(low, high) + " (a number or a numeric text), not " + Shown(value));
    };
    auto outOfRange = [&]() -> int64_t { Fail(where, Shown(value) + " is out of range (" + Range(low, high) + ")"); };
    int64_t number = 0;
    if (value.is_number_unsigned()) {
        if (value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return outOfRange();
        number = static_cast<int64_t>(value.get<uint64_t>());
    } else if (value.is_number_integer()) {
        number = value.get<int64_t>();
    } else if (value.is_number_float()) {
        const double real = value.get<double>();
        if (!std::isfinite(real) || std::trunc(real) != real) return refuse();
        if (real < -9.2e18 || real > 9.2e18) return outOfRange();
        number = static_cast<int64_t>(real);
    } else if (value.is_string()) {
        std::string_view text = value.get_ref<const std::string&>();
        const bool negative = !text.empty() && text[0] == '-';
        if (negative) text.remove_prefix(1);
        const std::optional<uint64_t> magnitude = Magnitude(text);
        if (!magnitude) return refuse();
        if (negative ? *magnitude > static_cast<uint64_t>(INT64_MAX) + 1 : *magnitude > static_cast<uint64_t>(INT64_MAX))
            return outOfRange();
        number = negative ? static_cast<int64_t>(0 - *magnitude) : static_cast<int64_t>(*magnitude);
    } else {
        return refuse();
    }
    if (number < low || number > high) return outOfRange();
    return number;
}

int64_t FrameNumber(const Json& value, const std::string& where) {
    int64_t frame = 0;
    try {
        frame = Integer(value, 0, INT64_MAX, where);
    } catch (const ScenarioError&) {
        Integer(value, 0, kMostFrames, where);  // the same fault, told with the range of a frame number
        throw;
    }
    if (frame > kMostFrames)
        Fail(where, Shown(value) + " is beyond a day of frames (0 to " + std::to_string(kMostFrames) + ", at 60 frames a second)");
    return frame;
}

float Single(const Json& value, const std::string& where) {
    double number = 0.0;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (text.empty() || error != std::errc() || stop != text.data() + text.size())
            Fail(where, "expected a number (or a numeric text), not " + Shown(value));
    } else {
        Fail(where, "expected a number (or a numeric text), not " + Shown(value));
    }
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
        Fail(where, Shown(value) + " is not a finite single");
    return static_cast<float>(number);
}

bool Flag(const Json& value, const std::string& where) {
    if (!value.is_boolean()) Fail(where, "expected true or false, not " + Shown(value));
    return value.get<bool>();
}

namespace {
const std::string& AnyText(const Json& value, const std::string& where) {
    if (!value.is_string()) Fail(where, "expected a text, not " + Shown(value));
    return value.get_ref<const std::string&>();
}
}  // namespace

std::string Text(const Json& value, const std::string& where) {
    const std::string& text = AnyText(value, where);
    if (text.find('\0') != std::string::npos)
        Fail(where, Shown(value) + " holds the character U+0000, which no text of the host or the module can hold (it ends at its first U+0000)");
    return text;
}

std::string ModuleText(const Json& value, const std::string& where) {
    const std::string& utf8 = AnyText(value, where);  // the parser has checked it is UTF-8
    std::string text;
    text.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            if (lead == 0)
                Fail(where, Shown(value) + " holds the character U+0000, which the module's text cannot hold (it ends at its first U+0000)");
            if (lead == '\n' || lead == '\r')
                Fail(where, Shown(value) + " holds a line break (" + (lead == '\n' ? "U+000A" : "U+000D") +
                                "), which the module's trace and the host's account cannot carry (a line each)");
            text += static_cast<char>(lead);
            continue;
        }
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        uint32_t code = lead & (0x7F >> length);
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if (code > 0xFF) {
            char shown[16];
            std::snprintf(shown, sizeof shown, "U+%04X", static_cast<unsigned>(code));
            Fail(where, Shown(value) + " holds the character " + shown +
                            ", which the module's text cannot hold (one byte a character: U+0000 to U+00FF)");
        }
        text += static_cast<char>(code);
        i += length - 1;
    }
    return text;
}

uint32_t Key(const Json& value, const std::string& where) {
    auto refuse = [&]() -> uint32_t {
        Fail(where, "expected a key (a name, a hexadecimal key such as \"0x5cea9d46\", or a number from 0 to 4294967295), not " +
                        Shown(value));
    };
    if (value.is_number_unsigned()) {
        if (value.get<uint64_t>() > UINT32_MAX) return refuse();
        return value.get<uint32_t>();
    }
    if (!value.is_string()) return refuse();
    const std::string& text = value.get_ref<const std::string&>();
    if (text.empty()) return refuse();
    if (IsHex(text) || AllDigits(text)) {
        // Nine digits are a slip (a digit too many), even when the value would fit.
        if (IsHex(text) && text.size() > 10 && Magnitude(text))
            Fail(where, Shown(value) + " has " + std::to_string(text.size() - 2) + " hexadecimal digits; a key has at most eight (\"0x5cea9d46\")");
        const std::optional<uint64_t> number = Magnitude(text);
        if (!number || *number > UINT32_MAX) return refuse();
        return static_cast<uint32_t>(*number);
    }
    const uint32_t key = Hash32(text);
    TheWorld().keyNames.emplace(key, text);  // the first name of a key stays
    return key;
}

const Json& List(const Json& value, const std::string& where) {
    if (!value.is_array()) Fail(where, "expected a list, not " + Shown(value));
    return value;
}

void Triple(const Json& value, const std::string& where, float out[3]) {
    if (!value.is_array() || value.size() != 3) Fail(where, "expected [x, y, z], not " + Shown(value));
    for (size_t i = 0; i < 3; ++i) out[i] = Single(value[i], Item(where, i));
}

Fields::Fields(const Json& value, std::string where, const std::vector<std::string_view>& known)
    : value_(value), where_(std::move(where)) {
    if (!value.is_object()) Fail(where_.empty() ? std::string("the scenario") : where_, "expected an object, not " + Shown(value));
    for (const auto& [key, _] : value.items()) {
        if (std::find(known.begin(), known.end(), key) != known.end()) continue;
        std::string_view nearest;
        size_t best = SIZE_MAX;
        for (std::string_view name : known) {
            const size_t distance = Distance(key, name);
            if (distance < best) {
                best = distance;
                nearest = name;
            }
        }
        Fail(Where(key), nearest.empty() ? std::string("unknown key (this object has none)")
                                         : "unknown key; the nearest known is \"" + std::string(nearest) + "\"");
    }
}

const Json* Fields::Find(std::string_view name) const {
    auto it = value_.find(name);
    return it == value_.end() ? nullptr : &*it;
}

const Json& Fields::Need(std::string_view name) const {
    const Json* value = Find(name);
    if (value == nullptr) Fail(where_.empty() ? std::string(name) : where_, "\"" + std::string(name) + "\" is required");
    return *value;
}

std::string Fields::Where(std::string_view name) const {
    return where_.empty() ? PlaceName(name) : where_ + "." + PlaceName(name);
}

}  // namespace gchost::scenario
