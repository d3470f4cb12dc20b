#pragma once
// What the route and team-escape rankings share: the sort that puts the event's entrants in
// rank order with a three-way comparison, and the grid order that breaks ties.
//
// Neither comparison is a consistent order in every case (unequal entrants can compare 0,
// three out entrants can compare in a circle, a NaN answers alike whichever comes first),
// so the sort must not rely on one: it is an insertion sort that moves an entrant ahead
// only past entrants it compares strictly ahead of. It ends after at most n(n-1)/2 steps and
// stays within the list whatever the comparison answers, keeps entrants that compare 0 in
// their list order, and gives the comparison's order wherever that order is consistent.
// An event has at most 8 entrants, so the quadratic bound costs nothing.

#include <cstdint>

#include "gameplay/IScoringMethod.h"

namespace GameCore::Scoring::Ranking {

/// Negative puts x ahead of y, positive behind it, 0 expresses no preference.
using Comparison = int32_t (*)(const std::shared_ptr<EntrantInfo>& x, const std::shared_ptr<EntrantInfo>& y);

/// Reorders the list in place, best first; adds and removes nothing.
void Sort(EntrantList& entrants, Comparison compare);

/// x's grid index minus y's, wrapping in 32 bits: the lower index ranks ahead, and an
/// entrant compared with itself gives 0.
int32_t GridOrder(EntrantInfo& x, EntrantInfo& y);

/// A float truncated toward zero to a signed 32-bit integer; a NaN, or a value whose
/// truncation lies outside the 32-bit range, gives the smallest integer.
int32_t Truncate(float value);

}  // namespace GameCore::Scoring::Ranking
