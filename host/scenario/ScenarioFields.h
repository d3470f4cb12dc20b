#pragma once
// Reading the values of a scenario document, with errors a person can act on: each names
// the field as the file writes it ("records[2].attributes[0].value") and the value found
// there. An object is read through Fields, which refuses every key it does not know and
// names the nearest known one, so that a typo never loads as an empty section.
//
// Numbers: a JSON number or a numeric text ("42", "-2", "0x1F", "1.5"), nothing else.
// Keys: a JSON number, a hexadecimal text ("0x5cea9d46"), a decimal text, or a name, which
// stands for its Hash32.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace gchost::scenario {

using Json = nlohmann::json;

/// The range of a persona id.
inline constexpr int64_t kPersonaMin = std::numeric_limits<int64_t>::min() + 1;
inline constexpr int64_t kPersonaMax = std::numeric_limits<int64_t>::max();

/// The most frames a run or a timed action of a scenario may name: a day at 60 frames a
/// second. A larger number is a typo, not a run anyone waits for.
inline constexpr int64_t kMostFrames = int64_t{24} * 60 * 60 * 60;

/// Throws the ScenarioError "where: what".
[[noreturn]] void Fail(const std::string& where, const std::string& what);
/// The value as the file writes it, cut after its first 60 characters when longer (Shortened):
/// for error texts. Only what is shown is written out, so a value nested to any depth costs
/// no more than a short one.
std::string Shown(const Json& value);
/// Fails, in one line, at the first fault of a JSON text: a syntax error (with its line and
/// column), a number too large for a double (its place, line and column), or a key that
/// appears twice in one object (its place; a parser keeps one of the two silently). A
/// literal or key quoted in the error is cut to a readable length.
void RefuseBadJson(const std::string& text);
/// The name of `names` nearest to `text` (fewest edits; the first of equals); empty when
/// there are no names.
std::string Nearest(std::string_view text, const std::vector<std::string>& names);
/// `where` + "[index]".
std::string Item(const std::string& where, size_t index);

/// A whole number from `low` to `high`.
int64_t Integer(const Json& value, int64_t low, int64_t high, const std::string& where);
/// A frame number (or a count of frames) from 0 to kMostFrames.
int64_t FrameNumber(const Json& value, const std::string& where);
/// A finite number that fits a single.
float Single(const Json& value, const std::string& where);
/// true or false.
bool Flag(const Json& value, const std::string& where);
/// A text. One that holds U+0000 is refused: every text of the host and the module ends at it.
std::string Text(const Json& value, const std::string& where);
/// A text the module reads (a name, a localised text, a text attribute): the file's UTF-8 as
/// the module's text, one byte a character (U+0001 to U+00FF). A character that text cannot
/// hold (beyond U+00FF, or U+0000, where it ends) is refused, and so is a line break (U+000A,
/// U+000D), which no line of the module's trace or the host's account can carry.
std::string ModuleText(const Json& value, const std::string& where);
/// A 32-bit key (see above).
uint32_t Key(const Json& value, const std::string& where);
/// The value, which must be an array.
const Json& List(const Json& value, const std::string& where);
/// [x, y, z], three singles.
void Triple(const Json& value, const std::string& where, float out[3]);

/// A whole number of the range of T.
template <typename T>
    requires std::is_integral_v<T>
T IntegerOf(const Json& value, const std::string& where) {
    return static_cast<T>(Integer(value, std::numeric_limits<T>::min(),
                                  static_cast<int64_t>(std::min<uint64_t>(std::numeric_limits<T>::max(), INT64_MAX)), where));
}

/// One object of the document: only the known keys may appear in it.
class Fields {
public:
    /// Fails when the value is no object or holds a key that is not known.
    Fields(const Json& value, std::string where, const std::vector<std::string_view>& known);

    /// The field, or null when it is absent.
    [[nodiscard]] const Json* Find(std::string_view name) const;
    /// The field; its absence is the error.
    [[nodiscard]] const Json& Need(std::string_view name) const;
    /// The field's place for errors.
    [[nodiscard]] std::string Where(std::string_view name) const;
    [[nodiscard]] const std::string& Where() const { return where_; }

    /// Reads the field into `out` by out's type (bool, text, single, or a whole number in the
    /// type's range); leaves `out` as it is when the field is absent. True when present.
    template <typename T>
    bool Read(std::string_view name, T& out) const {
        const Json* value = Find(name);
        if (value == nullptr) return false;
        const std::string where = Where(name);
        if constexpr (std::is_same_v<T, bool>) out = Flag(*value, where);
        else if constexpr (std::is_same_v<T, std::string>) out = Text(*value, where);
        else if constexpr (std::is_floating_point_v<T>) out = Single(*value, where);
        else out = IntegerOf<T>(*value, where);
        return true;
    }

    /// Reads a text the module reads into `out` (ModuleText); true when present.
    bool ReadModuleText(std::string_view name, std::string& out) const {
        const Json* value = Find(name);
        if (value == nullptr) return false;
        out = ModuleText(*value, Where(name));
        return true;
    }

private:
    const Json& value_;
    std::string where_;
};

}  // namespace gchost::scenario
