#pragma once
// Reading the JSON document of a gamecore-host run: its console lines, its journal of engine
// calls and its events' outcomes.

#include <initializer_list>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace gamecore::e2e {

/// The console lines that contain one of the texts, in order.
inline std::vector<std::string> ConsoleWith(const nlohmann::json& document, std::initializer_list<const char*> texts) {
    std::vector<std::string> out;
    for (const auto& line : document["console"]) {
        const std::string text = line.get<std::string>();
        for (const char* what : texts)
            if (text.find(what) != std::string::npos) {
                out.push_back(text);
                break;
            }
    }
    return out;
}
inline std::vector<std::string> ConsoleWith(const nlohmann::json& document, const std::string& text) {
    return ConsoleWith(document, {text.c_str()});
}

/// The arguments of every journaled call of the engine functions whose name contains the
/// text, in order (the run needs --journal).
inline std::vector<std::string> Calls(const nlohmann::json& document, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& entry : document["journal"])
        if (entry["name"].get<std::string>().find(name) != std::string::npos) out.push_back(entry["arguments"].get<std::string>());
    return out;
}

/// The outcome of every event of the run, in order.
inline std::vector<std::string> Outcomes(const nlohmann::json& document) {
    std::vector<std::string> outcomes;
    for (const auto& event : document["account"]["events"]) outcomes.push_back(event["outcome"]);
    return outcomes;
}

}  // namespace gamecore::e2e
