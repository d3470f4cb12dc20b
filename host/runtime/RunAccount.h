#pragma once
// What a run of an event came to, for the end-of-run account: the game-flow states passed
// (read from the module's trace as it comes), each entrant's result in the last final-results
// packet the host received, and the verdicts the game-server stand-in sent.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace gchost {

/// The game flow's states in the order they were entered, from its trace lines.
class GameflowStates {
public:
    /// Takes one trace line; only the game flow's transitions count.
    void Note(std::string_view line);
    [[nodiscard]] const std::vector<std::string>& States() const { return states_; }

private:
    std::vector<std::string> states_;
};

/// The name of a finish reason ("kReason_CrossedFinish"), or its value in hexadecimal.
std::string FinishReasonName(int64_t reason);

/// {"gameflowStates": [...], "results": {...} or null, "verdicts": [...]}, from the states
/// and what the world's packet store and game-server stand-in hold.
nlohmann::json RunAccount(const GameflowStates& gameflow);

/// The readable form of a document's "account" (nothing when there is none).
void PrintRunAccount(const nlohmann::json& account, std::ostream& out);

}  // namespace gchost
