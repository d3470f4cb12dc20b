#pragma once
// The game server's notices to the running event, read from the XML text the host hands
// over: the event is timing out, it has timed out, and an objective advanced. The reader is
// net/DocumentReader.h; xsd2cpp::XSD2CPP (net/Documents.h) has their entry operations.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/Object.h"
#include "net/DocumentReader.h"

namespace Oxar::HALVO::ENGINE::DataLayer::Serialization::Event {

inline constexpr std::string_view kEventNamespace =
    "http://schemas.datacontract.org/2004/07/Oxar.HALVO.ENGINE.DataLayer.Serialization.Event";

/// "EventTimingOut": the event times out after the given time.
class EventTimingOut : public gamecore::Object {
public:
    GC_CLASS_NAME("Oxar.HALVO.ENGINE.DataLayer.Serialization.Event.EventTimingOut")
    static constexpr std::string_view kRootName = "EventTimingOut";
    static constexpr std::string_view kNamespace = kEventNamespace;
    int64_t EventSessionId = 0;
    int64_t TimeInMilliseconds = 0;
    static constexpr auto Fields() {
        return std::array{GC_XSD_VALUE(EventTimingOut, xsd2cpp::Xsd2CppUtil::ReadInt64, EventSessionId),
                          GC_XSD_VALUE(EventTimingOut, xsd2cpp::Xsd2CppUtil::ReadInt64, TimeInMilliseconds)};
    }
};

/// "EventTimedOut": the event has timed out.
class EventTimedOut : public gamecore::Object {
public:
    GC_CLASS_NAME("Oxar.HALVO.ENGINE.DataLayer.Serialization.Event.EventTimedOut")
    static constexpr std::string_view kRootName = "EventTimedOut";
    static constexpr std::string_view kNamespace = kEventNamespace;
    int64_t EventSessionId = 0;
    static constexpr auto Fields() {
        return std::array{GC_XSD_VALUE(EventTimedOut, xsd2cpp::Xsd2CppUtil::ReadInt64, EventSessionId)};
    }
};

/// "AnnounceIncrement": an objective of the event advances for a player.
class AnnounceIncrement : public gamecore::Object {
public:
    GC_CLASS_NAME("Oxar.HALVO.ENGINE.DataLayer.Serialization.Event.AnnounceIncrement")
    static constexpr std::string_view kRootName = "AnnounceIncrement";
    static constexpr std::string_view kNamespace = kEventNamespace;
    int32_t AnnouncementId = 0;
    int64_t EventSessionId = 0;
    int32_t Increment = 0;
    int64_t PersonaId = 0;
    static constexpr auto Fields() {
        return std::array{GC_XSD_VALUE(AnnounceIncrement, xsd2cpp::Xsd2CppUtil::ReadInt32, AnnouncementId),
                          GC_XSD_VALUE(AnnounceIncrement, xsd2cpp::Xsd2CppUtil::ReadInt64, EventSessionId),
                          GC_XSD_VALUE(AnnounceIncrement, xsd2cpp::Xsd2CppUtil::ReadInt32, Increment),
                          GC_XSD_VALUE(AnnounceIncrement, xsd2cpp::Xsd2CppUtil::ReadInt64, PersonaId)};
    }

    /// A new record with every field 0.
    static std::shared_ptr<AnnounceIncrement> Create() { return std::make_shared<AnnounceIncrement>(); }
};

}  // namespace Oxar::HALVO::ENGINE::DataLayer::Serialization::Event
