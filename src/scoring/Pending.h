/*
 * Lets a scoring class satisfy its interface before its result handling exists: one macro defines
 * the operations, and each definition ends in a shared function that throws. The macro is all or
 * nothing, so a class that gains a real version of one operation must stop using it and define the
 * others itself, or the compiler sees a duplicate definition. The expanding class has to declare
 * all of these overloads and offer kFullName as text. The expansion belongs inside namespace
 * GameCore::Scoring, where ResultsPending is found unqualified, and in a single source file,
 * because the definitions are not inline. Only the error header is included here, so that source
 * file must bring in the packet, event and entrant types.
 */
#pragma once
// The scoring operations of the standings packets, the server's record and its verdict in
// the route, pursuit and team-escape modes are not part of this build yet: each answers
// with the not-implemented error, naming the method and the operation.

#include "core/Errors.h"

namespace GameCore::Scoring {

// Joins the two names with a dot, so "GameCore.Scoring.X" and "Arbitrated" give a message starting
// "GameCore.Scoring.X.Arbitrated:". The noreturn mark is what allows the macro's value-returning
// bodies to have no return statement.
[[noreturn]] inline void ResultsPending(const char* method, const char* operation) {
    gamecore::Throw<gamecore::NotImplementedError>("{0}.{1}: standings, results and verdicts are not available in this build", method,
                                                   operation);
}

}  // namespace GameCore::Scoring

/// Defines the six pending operations of a scoring method class, in its source file.
#define GC_SCORING_RESULTS_PENDING(Class)                                                                                        \
    void Class::Fill(const std::shared_ptr<Interop::LivePacket>&, const std::shared_ptr<Event>&) {                                \
        ResultsPending(kFullName, "Fill(Interop.LivePacket,GameCore.Event)");                                                     \
    }                                                                                                                             \
    void Class::Fill(const std::shared_ptr<Interop::LivePacket>&, const std::shared_ptr<EntrantInfo>&) {                          \
        ResultsPending(kFullName, "Fill(Interop.LivePacket,GameCore.EntrantInfo)");                                               \
    }                                                                                                                             \
    void Class::Fill(const std::shared_ptr<Interop::ArbitratedPacket>&, const std::shared_ptr<Event>&) {                          \
        ResultsPending(kFullName, "Fill(Interop.ArbitratedPacket,GameCore.Event)");                                               \
    }                                                                                                                             \
    void Class::Fill(const std::shared_ptr<Interop::ArbitratedPacket>&, const std::shared_ptr<EntrantInfo>&) {                    \
        ResultsPending(kFullName, "Fill(Interop.ArbitratedPacket,GameCore.EntrantInfo)");                                         \
    }                                                                                                                             \
    std::shared_ptr<Arbitration::Packet> Class::FillArbitrationRecord(const std::shared_ptr<EntrantInfo>&) {                      \
        ResultsPending(kFullName, "FillArbitrationRecord");                                                                       \
    }                                                                                                                             \
    std::shared_ptr<Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::Accolades> Class::Arbitrated(                           \
        const std::shared_ptr<Event>&, const std::shared_ptr<XmlString>&) {                                                       \
        ResultsPending(kFullName, "Arbitrated");                                                                                  \
    }
