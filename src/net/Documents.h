/*
 * Ties each server document to the record type it fills. A Read function builds that record,
 * stores it in `out` and passes it to the shared ReadRoot, which takes the element name from the
 * record type and leaves parsing, limits and field reading to DocumentReader. Supporting another
 * document takes a record type, an alias and one such function.
 */
#pragma once
// xsd2cpp::XSD2CPP: the entry operations of the server's documents, one per root element.
// Each gives `out` a new record, also when it returns false, and returns true exactly when
// the document's root element was found within the reader's bounds.

#include <memory>

#include "engine/events/XmlString.h"
#include "net/DocumentReader.h"
#include "net/Notices.h"
#include "net/Verdicts.h"

namespace xsd2cpp {

class XSD2CPP {
public:
    using EventTimingOut = Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::EventTimingOut;
    using EventTimedOut = Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::EventTimedOut;
    using AnnounceIncrement = Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::AnnounceIncrement;
    using PursuitEventResult = Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::PursuitEventResult;
    using RouteEventResult = Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::RouteEventResult;
    using TeamEscapeEventResult = Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::TeamEscapeEventResult;

    // The assignment is evaluated as an argument, before any parsing, so `out` lets go of its
    // earlier record even when the document is then refused.
    static bool ReadEventTimingOut(const std::shared_ptr<GameCore::XmlString>& text, std::shared_ptr<EventTimingOut>& out) {
        return ReadRoot(text, out = std::make_shared<EventTimingOut>());
    }
    static bool ReadEventTimedOut(const std::shared_ptr<GameCore::XmlString>& text, std::shared_ptr<EventTimedOut>& out) {
        return ReadRoot(text, out = std::make_shared<EventTimedOut>());
    }
    // This record comes from its own Create, where the others use make_shared.
    static bool ReadAnnounceIncrement(const std::shared_ptr<GameCore::XmlString>& text, std::shared_ptr<AnnounceIncrement>& out) {
        return ReadRoot(text, out = AnnounceIncrement::Create());
    }
    static bool ReadPursuitEventResult(const std::shared_ptr<GameCore::XmlString>& text, std::shared_ptr<PursuitEventResult>& out) {
        return ReadRoot(text, out = std::make_shared<PursuitEventResult>());
    }
    static bool ReadRouteEventResult(const std::shared_ptr<GameCore::XmlString>& text, std::shared_ptr<RouteEventResult>& out) {
        return ReadRoot(text, out = std::make_shared<RouteEventResult>());
    }
    static bool ReadTeamEscapeEventResult(const std::shared_ptr<GameCore::XmlString>& text,
                                          std::shared_ptr<TeamEscapeEventResult>& out) {
        return ReadRoot(text, out = std::make_shared<TeamEscapeEventResult>());
    }

    // R is deduced from `out`, so the root name and the record cannot disagree. R must supply
    // kRootName here, and kNamespace and Fields() for DocumentReader. `record` is dereferenced
    // unchecked and must not be null.
    template <typename R>
    static bool ReadRoot(const std::shared_ptr<GameCore::XmlString>& text, const std::shared_ptr<R>& record) {
        return DocumentReader::ReadRoot(text, R::kRootName, *record);
    }
};

}  // namespace xsd2cpp
