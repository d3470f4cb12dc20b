#include "net/Verdicts.h"

#include <span>

namespace Oxar::HALVO::ENGINE::DataLayer::Serialization::Event {

namespace {

/// The member whose name is exactly the text; the value 0 and false for none.
template <typename E>
bool ParseName(const gamecore::NullableString& name, E& result) {
    result = static_cast<E>(0);
    if (!name) return false;
    for (const gamecore::EnumMember& member : gamecore::EnumNames<E>::kMembers)
        if (member.name == *name) {
            result = static_cast<E>(member.value);
            return true;
        }
    return false;
}

}  // namespace

bool enumRewardTypeConverter::TryParse(const gamecore::NullableString& name, enumRewardType& result) { return ParseName(name, result); }
bool enumRewardCategoryConverter::TryParse(const gamecore::NullableString& name, enumRewardCategory& result) {
    return ParseName(name, result);
}

}  // namespace Oxar::HALVO::ENGINE::DataLayer::Serialization::Event
