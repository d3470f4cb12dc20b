#pragma once
// What the components read from the event's records: keys naming other records, stored
// positions and the places of point records (start, checkpoints, finish line, alternate
// points). The engine gives a key or a vector attribute as a view over its storage with no
// test for absence; here an absent one reads as zero (key 0, the zero vector) and writes one
// trace line naming the record and the attribute, so that nothing reads through a null
// address.

#include <cstdint>
#include <memory>

#include "engine/world/Gameplay.h"
#include "types/Vectors.h"

namespace GameCore {
class Engine;
class Event;
class EventRepository;
class InternalOpponentManager;
class OpponentManager;
class PoiManager;
}  // namespace GameCore

namespace gamecore::components {

/// The collection key that element `index` of a key attribute holds; 0 when absent.
uint32_t ReadKey(Attrib::Gen::gameplay& record, uint32_t attribute, uint32_t index = 0);
/// The record's position as stored (render coordinates); the zero vector when absent.
std::shared_ptr<GameCore::Math::Vector3> ReadStoredPosition(Attrib::Gen::gameplay& record);

/// A place in simulation coordinates, as the engine's track layout, grid and vehicles take it.
struct Place {
    std::shared_ptr<GameCore::Math::Vector3> position;   // the record's position through RenderToSim
    std::shared_ptr<GameCore::Math::Vector3> direction;  // the direction of the record's heading
};
Place ReadPlace(Attrib::Gen::gameplay& record);
/// The place of the record with the collection key.
Place ReadPlace(uint32_t collectionKey);

/// The event's record and layout record; the null-reference error when it has none.
GameCore::Data::Collection& AttributesOf(GameCore::Event& event);
GameCore::Data::Collection& LayoutOf(GameCore::Event& event);
/// The opponent registry (the one the engine serves, held for the caller's engine calls) and
/// the points-of-interest manager of the event's world manager; the null-reference error when
/// there is none.
std::shared_ptr<GameCore::OpponentManager> OpponentsOf(GameCore::Event& event);
GameCore::PoiManager& PointsOfInterestOf(GameCore::Event& event);
/// The engine's opponent manager of the event's world manager (held for the caller's engine
/// calls), which holds the engine's drivers whatever registry it serves; the null-reference
/// error when there is none.
std::shared_ptr<GameCore::InternalOpponentManager> EngineDriversOf(GameCore::Event& event);

/// The engine object and its opponent registry, event catalogue and points-of-interest
/// manager, for the steps that work outside an event; the null-reference error when there
/// is none.
GameCore::Engine& TheEngine();
std::shared_ptr<GameCore::OpponentManager> EngineOpponents();
GameCore::EventRepository& EngineCatalogue();
GameCore::PoiManager& EnginePointsOfInterest();

}  // namespace gamecore::components
