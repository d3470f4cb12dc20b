#pragma once
// The game server's notices to the running event, read from the XML text the host hands
// over: the event is timing out, it has timed out, and an objective advanced.
//
// xsd2cpp::XSD2CPP walks a document through the engine's XML parser, one parser per read.
// A record type lists its fields once, in declaration order (its Fields() table); one reader
// drives every record from that table: the root element is the first top-level element
// named like the record, each field is the first child element named by the record's
// namespace prefix and the field's name, and a field without an element keeps its default.
// A read returns true exactly when the root element was found; the caller drops the
// document otherwise.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/Object.h"
#include "engine/events/XmlParser.h"
#include "engine/events/XmlString.h"

namespace xsd2cpp {

/// The value readers of the documents' fields. Each reads the text of the element under the
/// parser's cursor into the field and says whether the text was valid; it never throws and
/// never moves the cursor. Only the space character is trimmed from both ends.
class Xsd2CppUtil {
public:
    /// Decimal digits after an optional sign; an empty text or a lone sign reads as 0. The
    /// field is 0 unless the whole text is valid and in range.
    static bool ReadInt32(GameCore::XmlParser& parser, int32_t& field);
    /// The same syntax; the field accumulates the digits, so a failing text leaves the value
    /// of the digits before the character (or digit) that failed.
    static bool ReadInt64(GameCore::XmlParser& parser, int64_t& field);
    /// The prefix under which the current element itself binds the namespace URI; empty when
    /// it binds it as its default namespace or not at all.
    static std::string FindNamespacePrefix(GameCore::XmlParser& parser, std::string_view namespaceUri);

    /// The parsing rules on a text, for the readers above.
    static bool ParseInt32(std::string_view text, int32_t& field);
    static bool ParseInt64(std::string_view text, int64_t& field);
};

/// One field of a record: its element name and the value reader that fills it.
template <typename R>
struct Field {
    std::string_view name;
    void (*read)(GameCore::XmlParser& parser, R& record);
};

}  // namespace xsd2cpp

namespace Oxar::HALVO::ENGINE::DataLayer::Serialization::Event {

inline constexpr std::string_view kEventNamespace =
    "http://schemas.datacontract.org/2004/07/Oxar.HALVO.ENGINE.DataLayer.Serialization.Event";

// A field filled by a value reader, named as its member.
#define GC_XSD_FIELD(Record, Reader, Member) \
    ::xsd2cpp::Field<Record> { #Member, [](::GameCore::XmlParser& p, Record& r) { ::xsd2cpp::Xsd2CppUtil::Reader(p, r.Member); } }

/// "EventTimingOut": the event times out after the given time.
class EventTimingOut : public gamecore::Object {
public:
    GC_CLASS_NAME("Oxar.HALVO.ENGINE.DataLayer.Serialization.Event.EventTimingOut")
    static constexpr std::string_view kRootName = "EventTimingOut";
    static constexpr std::string_view kNamespace = kEventNamespace;
    int64_t EventSessionId = 0;
    int64_t TimeInMilliseconds = 0;
    // A function, so that the readers see the whole class.
    static constexpr auto Fields() {
        return std::array{GC_XSD_FIELD(EventTimingOut, ReadInt64, EventSessionId), GC_XSD_FIELD(EventTimingOut, ReadInt64, TimeInMilliseconds)};
    }
};

/// "EventTimedOut": the event has timed out.
class EventTimedOut : public gamecore::Object {
public:
    GC_CLASS_NAME("Oxar.HALVO.ENGINE.DataLayer.Serialization.Event.EventTimedOut")
    static constexpr std::string_view kRootName = "EventTimedOut";
    static constexpr std::string_view kNamespace = kEventNamespace;
    int64_t EventSessionId = 0;
    static constexpr auto Fields() { return std::array{GC_XSD_FIELD(EventTimedOut, ReadInt64, EventSessionId)}; }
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
        return std::array{GC_XSD_FIELD(AnnounceIncrement, ReadInt32, AnnouncementId), GC_XSD_FIELD(AnnounceIncrement, ReadInt64, EventSessionId),
                          GC_XSD_FIELD(AnnounceIncrement, ReadInt32, Increment), GC_XSD_FIELD(AnnounceIncrement, ReadInt64, PersonaId)};
    }

    /// A new record with every field 0.
    static std::shared_ptr<AnnounceIncrement> Create() { return std::make_shared<AnnounceIncrement>(); }
};

#undef GC_XSD_FIELD

}  // namespace Oxar::HALVO::ENGINE::DataLayer::Serialization::Event

namespace xsd2cpp {

class XSD2CPP {
public:
    using EventTimingOut = Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::EventTimingOut;
    using EventTimedOut = Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::EventTimedOut;
    using AnnounceIncrement = Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::AnnounceIncrement;

    /// Each gives `out` a new record, also when it returns false.
    static bool ReadEventTimingOut(const std::shared_ptr<GameCore::XmlString>& text, std::shared_ptr<EventTimingOut>& out) {
        return ReadRoot(text, out = std::make_shared<EventTimingOut>());
    }
    static bool ReadEventTimedOut(const std::shared_ptr<GameCore::XmlString>& text, std::shared_ptr<EventTimedOut>& out) {
        return ReadRoot(text, out = std::make_shared<EventTimedOut>());
    }
    static bool ReadAnnounceIncrement(const std::shared_ptr<GameCore::XmlString>& text, std::shared_ptr<AnnounceIncrement>& out) {
        return ReadRoot(text, out = AnnounceIncrement::Create());
    }

    /// Parses the text and reads the first top-level element named like the record.
    template <typename R>
    static bool ReadRoot(const std::shared_ptr<GameCore::XmlString>& text, const std::shared_ptr<R>& record) {
        auto parser = std::make_shared<GameCore::XmlParser>();
        parser->Parse(text);
        parser->Root();
        while (parser->GetName() != std::string(R::kRootName)) {
            if (!parser->NextChild()) return false;
        }
        return ReadContent(*parser, *record);
    }

    /// With the cursor on the record's element; returns with it there.
    template <typename R>
    static bool ReadContent(GameCore::XmlParser& parser, R& record) {
        bool result = true;
        std::string prefix = Xsd2CppUtil::FindNamespacePrefix(parser, R::kNamespace);
        if (!prefix.empty()) prefix += ':';
        if (parser.FirstChild()) result = ReadFields(parser, record, prefix);
        parser.Parent();
        return result;
    }

    /// With the cursor below the record's element; returns with it below the same element.
    template <typename R>
    static bool ReadFields(GameCore::XmlParser& parser, R& record, const std::string& prefix) {
        for (const Field<R>& field : R::Fields()) {
            parser.Parent();
            if (parser.FirstChild(prefix + std::string(field.name))) field.read(parser, record);
        }
        return true;
    }
};

}  // namespace xsd2cpp
