/*
 * Turns an enumeration value into appended text, by table lookup first and decimal digits
 * otherwise.
 */
#include "core/EnumName.h"

namespace gamecore {

void AppendEnumText(std::string& out, std::span<const EnumMember> members, uint32_t value) {
    const std::string_view name = FindEnumName(members, value);
    if (!name.empty()) {
        out += name;
        return;
    }
    char digits[10];  // 4294967295 at most
    size_t at = sizeof digits;
    // Digits fill from the back: 305 stores 5, 0, 3, leaving `at` at 7; testing last lets 0 print
    // one digit.
    do {
        digits[--at] = static_cast<char>('0' + value % 10u);
        value /= 10u;
    } while (value != 0);
    out.append(digits + at, sizeof digits - at);
}

}  // namespace gamecore
