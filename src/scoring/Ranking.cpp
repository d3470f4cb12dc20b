#include "scoring/Ranking.h"

#include <cmath>
#include <limits>
#include <utility>

#include "core/Errors.h"
#include "core/Wrapping.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Opponent.h"

namespace GameCore::Scoring::Ranking {

void Sort(EntrantList& entrants, Comparison compare) {
    // A comparison reads the engine (grid indices), whose host may change the event meanwhile
    // (dispose it, add an entrant): the two entrants are held across it, and the list's
    // length is read again before each step.
    for (size_t i = 1; i < entrants.size(); ++i) {
        for (size_t j = i; j > 0 && j < entrants.size(); --j) {
            const std::shared_ptr<EntrantInfo> later = entrants[j];
            const std::shared_ptr<EntrantInfo> earlier = entrants[j - 1];
            if (compare(later, earlier) >= 0 || j >= entrants.size()) break;
            std::swap(entrants[j], entrants[j - 1]);
        }
    }
}

int32_t GridOrder(EntrantInfo& x, EntrantInfo& y) {
    Opponent& a = gamecore::Deref(x.get_Opponent().get(), "entrant's opponent");
    Opponent& b = gamecore::Deref(y.get_Opponent().get(), "entrant's opponent");
    return gamecore::WrapSub(a.get_GridIndex(), b.get_GridIndex());
}

int32_t Truncate(float value) {
    constexpr int32_t kSmallest = std::numeric_limits<int32_t>::min();
    const double truncated = std::trunc(static_cast<double>(value));
    if (!(truncated >= kSmallest && truncated <= std::numeric_limits<int32_t>::max())) return kSmallest;
    return static_cast<int32_t>(truncated);
}

}  // namespace GameCore::Scoring::Ranking
