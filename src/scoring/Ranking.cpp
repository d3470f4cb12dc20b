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
    for (size_t i = 1; i < entrants.size(); ++i)
        for (size_t j = i; j > 0 && compare(entrants[j], entrants[j - 1]) < 0; --j) std::swap(entrants[j], entrants[j - 1]);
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
