#pragma once
// The game server's verdicts on an event: the records of the "PursuitEventResult",
// "RouteEventResult" and "TeamEscapeEventResult" documents, the entrant results they carry
// and the accolades (rewards, reward parts and lucky draw) that go on to the host. Plain
// records: every number starts at 0, every nested record or list is null until the reader
// finds its element. Each record's Fields() table lists its own fields in declaration order;
// a derived record's base fields come first (net/DocumentReader.h).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/Object.h"
#include "core/Text.h"
#include "net/DocumentReader.h"
#include "net/Notices.h"
#include "types/enumRewardCategory.h"
#include "types/enumRewardType.h"

namespace Oxar::HALVO::ENGINE::DataLayer::Serialization::LuckyDraw {

inline constexpr std::string_view kLuckyDrawNamespace =
    "http://schemas.datacontract.org/2004/07/Oxar.HALVO.ENGINE.DataLayer.Serialization.LuckyDraw";

class LuckyDrawDef : public gamecore::Object {
public:
    GC_CLASS_NAME("Oxar.HALVO.ENGINE.DataLayer.Serialization.LuckyDraw.LuckyDrawDef")
    static constexpr std::string_view kNamespace = kLuckyDrawNamespace;
    int32_t CardCount = 0;
    gamecore::NullableString CardSet = std::string();
    int32_t DrawsAllowed = 0;
    static constexpr auto Fields() {
        return std::array{GC_XSD_VALUE(LuckyDrawDef, xsd2cpp::Xsd2CppUtil::ReadInt32, CardCount),
                          GC_XSD_VALUE(LuckyDrawDef, xsd2cpp::Xsd2CppUtil::ReadString, CardSet),
                          GC_XSD_VALUE(LuckyDrawDef, xsd2cpp::Xsd2CppUtil::ReadInt32, DrawsAllowed)};
    }
};

}  // namespace Oxar::HALVO::ENGINE::DataLayer::Serialization::LuckyDraw

namespace Oxar::HALVO::ENGINE::DataLayer::Serialization::Event {

/// Reward type names to values: exact, whole-text comparison; an unknown or missing name
/// gives None and false.
class enumRewardTypeConverter {
public:
    static bool TryParse(const gamecore::NullableString& name, enumRewardType& result);
    /// The field reader of a reward part's "RewardType".
    static bool Read(GameCore::XmlParser& parser, enumRewardType& field) { return TryParse(parser.GetValue(), field); }
};

/// Reward category names to values; an unknown or missing name gives Base and false.
class enumRewardCategoryConverter {
public:
    static bool TryParse(const gamecore::NullableString& name, enumRewardCategory& result);
    static bool Read(GameCore::XmlParser& parser, enumRewardCategory& field) { return TryParse(parser.GetValue(), field); }
};

class Reward : public gamecore::Object {
public:
    GC_CLASS_NAME("Oxar.HALVO.ENGINE.DataLayer.Serialization.Event.Reward")
    static constexpr std::string_view kNamespace = kEventNamespace;
    int32_t Rep = 0;
    int32_t Tokens = 0;
    static constexpr auto Fields() {
        return std::array{GC_XSD_VALUE(Reward, xsd2cpp::Xsd2CppUtil::ReadInt32, Rep),
                          GC_XSD_VALUE(Reward, xsd2cpp::Xsd2CppUtil::ReadInt32, Tokens)};
    }
};

class RewardPart : public gamecore::Object {
public:
    GC_CLASS_NAME("Oxar.HALVO.ENGINE.DataLayer.Serialization.Event.RewardPart")
    static constexpr std::string_view kNamespace = kEventNamespace;
    int32_t RepPart = 0;
    enumRewardCategory RewardCategory = enumRewardCategory::Base;
    enumRewardType RewardType = enumRewardType::None;
    int32_t TokenPart = 0;
    static constexpr auto Fields() {
        return std::array{GC_XSD_VALUE(RewardPart, xsd2cpp::Xsd2CppUtil::ReadInt32, RepPart),
                          GC_XSD_VALUE(RewardPart, enumRewardCategoryConverter::Read, RewardCategory),
                          GC_XSD_VALUE(RewardPart, enumRewardTypeConverter::Read, RewardType),
                          GC_XSD_VALUE(RewardPart, xsd2cpp::Xsd2CppUtil::ReadInt32, TokenPart)};
    }
};

class Accolades : public gamecore::Object {
public:
    GC_CLASS_NAME("Oxar.HALVO.ENGINE.DataLayer.Serialization.Event.Accolades")
    static constexpr std::string_view kNamespace = kEventNamespace;
    std::shared_ptr<Event::Reward> FinalRewards;
    bool HasLeveledUp = false;
    std::shared_ptr<LuckyDraw::LuckyDrawDef> LuckyDrawDef;
    std::shared_ptr<Event::Reward> OriginalRewards;
    std::shared_ptr<xsd2cpp::List<Event::RewardPart>> RewardInfo;
    static constexpr auto Fields() {
        return std::array{GC_XSD_NESTED(Accolades, FinalRewards),
                          GC_XSD_VALUE(Accolades, xsd2cpp::Xsd2CppUtil::ReadBoolean, HasLeveledUp),
                          GC_XSD_NESTED(Accolades, LuckyDrawDef), GC_XSD_NESTED(Accolades, OriginalRewards),
                          GC_XSD_NESTED(Accolades, RewardInfo)};
    }
};

/// The base of every verdict.
class EventResult : public gamecore::Object {
public:
    GC_CLASS_NAME("Oxar.HALVO.ENGINE.DataLayer.Serialization.Event.EventResult")
    static constexpr std::string_view kNamespace = kEventNamespace;
    std::shared_ptr<Event::Accolades> Accolades;
    int32_t Durability = 0;
    int64_t EventSessionId = 0;
    static constexpr auto Fields() {
        return std::array{GC_XSD_NESTED(EventResult, Accolades),
                          GC_XSD_VALUE(EventResult, xsd2cpp::Xsd2CppUtil::ReadInt32, Durability),
                          GC_XSD_VALUE(EventResult, xsd2cpp::Xsd2CppUtil::ReadInt64, EventSessionId)};
    }
};

/// The base of every entrant result. FinishReason is the flag set as its decimal value.
class EntrantResult : public gamecore::Object {
public:
    GC_CLASS_NAME("Oxar.HALVO.ENGINE.DataLayer.Serialization.Event.EntrantResult")
    static constexpr std::string_view kNamespace = kEventNamespace;
    uint32_t EventDurationInMilliseconds = 0;
    int32_t FinishReason = 0;
    int64_t PersonaId = 0;
    int32_t Ranking = 0;
    static constexpr auto Fields() {
        return std::array{GC_XSD_VALUE(EntrantResult, xsd2cpp::Xsd2CppUtil::ReadUInt32, EventDurationInMilliseconds),
                          GC_XSD_VALUE(EntrantResult, xsd2cpp::Xsd2CppUtil::ReadInt32, FinishReason),
                          GC_XSD_VALUE(EntrantResult, xsd2cpp::Xsd2CppUtil::ReadInt64, PersonaId),
                          GC_XSD_VALUE(EntrantResult, xsd2cpp::Xsd2CppUtil::ReadInt32, Ranking)};
    }
};

class PursuitEntrantResult : public EntrantResult {
public:
    GC_CLASS_NAME("Oxar.HALVO.ENGINE.DataLayer.Serialization.Event.PursuitEntrantResult")
    using Base = EntrantResult;
    static constexpr std::array<xsd2cpp::Field<PursuitEntrantResult>, 0> Fields() { return {}; }
};

class TeamEscapeEntrantResult : public EntrantResult {
public:
    GC_CLASS_NAME("Oxar.HALVO.ENGINE.DataLayer.Serialization.Event.TeamEscapeEntrantResult")
    using Base = EntrantResult;
    static constexpr std::array<xsd2cpp::Field<TeamEscapeEntrantResult>, 0> Fields() { return {}; }
};

class RouteEntrantResult : public EntrantResult {
public:
    GC_CLASS_NAME("Oxar.HALVO.ENGINE.DataLayer.Serialization.Event.RouteEntrantResult")
    using Base = EntrantResult;
    uint32_t BestLapDurationInMilliseconds = 0;
    float TopSpeed = 0;
    static constexpr auto Fields() {
        return std::array{
        GC_XSD_VALUE(RouteEntrantResult, xsd2cpp::Xsd2CppUtil::ReadUInt32, BestLapDurationInMilliseconds),
        GC_XSD_VALUE(RouteEntrantResult, xsd2cpp::Xsd2CppUtil::ReadSingle, TopSpeed)};
    }
};

/// "PursuitEventResult": the verdict on one entrant's pursuit.
class PursuitEventResult : public EventResult {
public:
    GC_CLASS_NAME("Oxar.HALVO.ENGINE.DataLayer.Serialization.Event.PursuitEventResult")
    using Base = EventResult;
    static constexpr std::string_view kRootName = "PursuitEventResult";
    std::shared_ptr<PursuitEntrantResult> Entrant;
    bool Evaded = false;
    float Heat = 0;
    static constexpr auto Fields() {
        return std::array{GC_XSD_NESTED(PursuitEventResult, Entrant),
                          GC_XSD_VALUE(PursuitEventResult, xsd2cpp::Xsd2CppUtil::ReadBoolean, Evaded),
                          GC_XSD_VALUE(PursuitEventResult, xsd2cpp::Xsd2CppUtil::ReadSingle, Heat)};
    }
};

/// "RouteEventResult": the verdict on a route race, one line per judged entrant.
class RouteEventResult : public EventResult {
public:
    GC_CLASS_NAME("Oxar.HALVO.ENGINE.DataLayer.Serialization.Event.RouteEventResult")
    using Base = EventResult;
    static constexpr std::string_view kRootName = "RouteEventResult";
    std::shared_ptr<xsd2cpp::List<RouteEntrantResult>> Entrants;
    static constexpr auto Fields() {
        return std::array{GC_XSD_NESTED(RouteEventResult, Entrants)};
    }
};

/// "TeamEscapeEventResult": the verdict on a team escape, one line per judged entrant.
class TeamEscapeEventResult : public EventResult {
public:
    GC_CLASS_NAME("Oxar.HALVO.ENGINE.DataLayer.Serialization.Event.TeamEscapeEventResult")
    using Base = EventResult;
    static constexpr std::string_view kRootName = "TeamEscapeEventResult";
    std::shared_ptr<xsd2cpp::List<TeamEscapeEntrantResult>> Entrants;
    static constexpr auto Fields() {
        return std::array{GC_XSD_NESTED(TeamEscapeEventResult, Entrants)};
    }
};

}  // namespace Oxar::HALVO::ENGINE::DataLayer::Serialization::Event
