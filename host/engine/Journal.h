#pragma once
// The journal of engine calls (name, arguments, result) that tests assert on, and the
// registry that answers the module's resolver from the engine-function list.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace gchost {

struct JournalEntry {
    std::string name;       // binding name without the "_Vornic_expose___" prefix
    std::string arguments;  // "a, b, c"
    std::string result;     // empty for void
};

class Journal {
public:
    bool enabled = false;
    std::vector<JournalEntry> entries;
    /// While the journal is enabled: run at the start of every engine call, before the
    /// engine's own work (a test's host that calls back into the module from inside it).
    void (*onCall)() = nullptr;

    void Clear() { entries.clear(); }
    /// Entries whose name contains the text.
    [[nodiscard]] std::vector<JournalEntry> Matching(std::string_view text) const;
    [[nodiscard]] size_t Count(std::string_view text) const { return Matching(text).size(); }
};

namespace detail {
extern Journal g_journal;
}  // namespace detail
/// The one journal (asked on every engine call, so it is a plain global).
inline Journal& TheJournal() { return detail::g_journal; }

struct EngineFunctionInfo {
    const char* name;  // full binding name
    int number;
    void* entry;       // journaling entry handed to the module
};

/// Every engine function of the list, in list order.
std::span<const EngineFunctionInfo> EngineFunctions();
/// The entry for a binding name, or null.
void* FindEngineFunction(std::string_view name);

// ---- argument text for the journal ----
// Texts are built by appending: a prefix inserted before a string (`"x" + text`) draws
// false -Wstringop-overflow warnings from GCC's link-time optimiser.
inline std::string Describe(const char* text) {
    if (text == nullptr) return "null";
    std::string out(1, '"');
    out.append(text);
    out.push_back('"');
    return out;
}
inline std::string Describe(bool value) { return value ? "true" : "false"; }
inline std::string Describe(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}
inline std::string Describe(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}
template <typename T>
    requires std::is_integral_v<T>
std::string Describe(T value) {
    return std::to_string(value);
}
template <typename T>
std::string Describe(T* pointer) {
    if (pointer == nullptr) return "null";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", static_cast<const void*>(pointer));
    return buffer;
}

namespace detail {
void Record(int number, std::string arguments, std::string result);

template <typename... A>
std::string DescribeAll(A... args) {
    std::string out;
    [[maybe_unused]] auto add = [&out](const std::string& text) {  // unused for a call without arguments
        if (!out.empty()) out.append(", ");
        out.append(text);
    };
    (add(Describe(args)), ...);
    return out;
}

template <auto F, int Number>
struct Journaled;

template <typename R, typename... A, R (*F)(A...), int Number>
struct Journaled<F, Number> {
    static R Call(A... args) {
        if (!TheJournal().enabled) [[likely]]
            return F(args...);
        return CallRecorded(args...);
    }
    /// The call with its entry in the journal, apart so that the plain call stays small.
    [[gnu::noinline]] static R CallRecorded(A... args) {
        if (TheJournal().onCall) TheJournal().onCall();
        std::string arguments = DescribeAll(args...);
        if constexpr (std::is_void_v<R>) {
            F(args...);
            Record(Number, std::move(arguments), "");
        } else {
            R result = F(args...);
            Record(Number, std::move(arguments), Describe(result));
            return result;
        }
    }
};
}  // namespace detail

}  // namespace gchost
