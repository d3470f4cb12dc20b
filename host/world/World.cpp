#include "world/World.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "engine/Journal.h"
#include "runtime/PrintableText.h"
#include "runtime/Runtime.h"

namespace gchost {

World* detail::g_world = nullptr;

World& detail::MakeWorld() {
    if (g_world == nullptr) g_world = new World();
    return *g_world;
}

void ResetWorld() {
    using detail::g_world;
    delete g_world;
    g_world = new World();
    TheJournal() = Journal{};  // entries cleared and recording off
    TheConsole().Clear();
    TheNotices() = Notices{};
}

namespace {

/// A key's name (the scenario's UTF-8) as the host prints it: cut when long, as printable text.
std::string ShownName(const std::string& name) {
    constexpr size_t kLongest = 60;
    return Printable(Shortened(name, kLongest));
}

}  // namespace

std::string HexKey(uint32_t key) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08x", key);
    return hex;
}

std::string KeyText(uint32_t key) {
    const auto& names = TheWorld().keyNames;
    const auto name = names.find(key);
    return name == names.end() ? HexKey(key) : ShownName(name->second) + " (" + HexKey(key) + ")";
}

std::string NameKeys(std::string_view text) {
    const auto& names = TheWorld().keyNames;
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    size_t copied = 0;
    for (size_t at = text.find("0x"); at != std::string_view::npos; at = text.find("0x", at + 2)) {
        constexpr size_t kDigits = 8;
        const size_t end = at + 2 + kDigits;
        if (end > text.size() || (at > 0 && (isHex(text[at - 1]) || text[at - 1] == '_')) || (end < text.size() && isHex(text[end]))) continue;
        uint32_t key = 0;
        if (std::from_chars(text.data() + at + 2, text.data() + end, key, 16).ptr != text.data() + end) continue;
        const auto name = names.find(key);
        if (name == names.end()) continue;
        out.append(text.substr(copied, end - copied));
        out += " (" + ShownName(name->second) + ")";
        copied = end;
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace gchost
