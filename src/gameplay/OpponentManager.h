#pragma once
// GameCore.OpponentManager: the registry of every driver of the session. It pairs the
// engine's opponent manager with the list of the module's opponents, in the order they
// joined. The engine adds and removes players through it (it is handed to the engine when
// it is made); the step that fills an event's free grid slots adds artificial drivers;
// everything else finds opponents in it by persona id, by id or as the local player.
//
// Lookups take the first match in list order; nothing prevents two entries with the same
// persona id or id. Removing an opponent leaves the entrant records that share it valid.
//
// Making a registry installs the bus's receive filter over the engine's manager: a message
// from another machine about a player simulated here is dropped and traced with the bus's
// other dropped records, since another machine never acts for a local player. Who plays here
// is read as each message arrives, as the game finds drivers (Event::FindDriver): an entrant
// of the event in progress (the driver the event took), else a driver of the registry the
// game reads; so the filter follows every hand-over and outlives any registry.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Object.h"
#include "gameplay/Opponent.h"

namespace GameCore {

class InternalOpponentManager;
class InternalLocalHumanOpponent;
class InternalRemoteHumanOpponent;
class Message;

class OpponentManager : public gamecore::Object {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    GC_CLASS_NAME("GameCore.OpponentManager")
    using OpponentList = std::vector<std::shared_ptr<Opponent>>;

    /// Makes the empty registry over the engine's manager and hands it to that manager
    /// (Reset with the registry), from which point the engine adds and removes players. A
    /// null engine manager is the argument-null error.
    static std::shared_ptr<OpponentManager> Create(std::shared_ptr<GameCore::InternalOpponentManager> internalManager);
    OpponentManager(Passkey, std::shared_ptr<GameCore::InternalOpponentManager> internalManager);
    /// Finalisation: the engine manager is reset unless the registry was disposed or is no
    /// longer the one the engine's manager holds (a newer registry was handed to it).
    ~OpponentManager() override;

    /// The registry the engine's manager this one was made over holds now: the one its last
    /// hand-over gave it (the making of a registry over it, or the host's Reset with one),
    /// while it lives; the one the engine tells of the players joining and leaving, and so
    /// the one the game reads (this one until the host hands the manager another). Null
    /// since the manager was reset without one (the registry it held disposed, or the host's
    /// Reset()) or once the one it holds has gone: the manager then serves none, and an older
    /// registry no longer hears of the drivers the engine removes.
    [[nodiscard]] std::shared_ptr<OpponentManager> get_HandedLast();
    /// The engine's opponent manager the registry was made over.
    [[nodiscard]] const std::shared_ptr<GameCore::InternalOpponentManager>& get_InternalOpponentManager() const {
        return InternalOpponentManager_;
    }

    [[nodiscard]] std::shared_ptr<Opponent> FindByPersonaId(int64_t personaId) const;
    [[nodiscard]] std::shared_ptr<Opponent> FindById(uint32_t id) const;
    /// FindByPersonaId as the host's calls have it: a driver that a removal of the host's,
    /// held back inside an engine call and not carried out yet, takes is passed over
    /// (core/HostEntries.h), as it would be gone had the host made its calls between frames.
    [[nodiscard]] std::shared_ptr<Opponent> FindByPersonaIdInHostOrder(int64_t personaId) const;
    /// FindById as the host's calls have it: the first driver with the id that no removal
    /// held back for the host's outermost call takes.
    [[nodiscard]] std::shared_ptr<Opponent> FindByIdInHostOrder(uint32_t id) const;
    [[nodiscard]] std::shared_ptr<Opponents::LocalHumanOpponent> GetLocalHumanOpponent() const;
    /// A copy of the list, in joining order. The live list is never handed out: asking a
    /// driver anything is an engine call, inside which the host may add a driver, so a walk
    /// over it goes over this copy, or by index holding each driver (the searches above).
    [[nodiscard]] OpponentList Snapshot() const { return Opponents_; }

    /// Wraps the engine's local player (a new HUD with it), appends it and returns it.
    std::shared_ptr<Opponents::LocalHumanOpponent> AddLocalHumanOpponent(const std::shared_ptr<GameCore::InternalLocalHumanOpponent>& player);
    /// Wraps another player's engine driver, appends it and returns it.
    std::shared_ptr<Opponents::RemoteHumanOpponent> AddRemoteHumanOpponent(const std::shared_ptr<GameCore::InternalRemoteHumanOpponent>& player);
    /// Has the engine create an artificial driver from its record (the name key, then the
    /// vehicle at the index), appends and returns it; null, and nothing added, when the
    /// engine creates none. An index outside the record's vehicles is the
    /// null-reference error.
    std::shared_ptr<Opponents::LocalArtificalOpponent> AddArtificialOpponent(uint32_t collectionKey, int32_t vehicleIndex);
    /// Takes the first opponent with the id out of the list; nothing else is told.
    void RemoveById(uint32_t id);
    /// The engine drops the opponents flagged for removal (it removes each from this
    /// registry through RemoveById); the list is not touched here.
    void RemoveFlaggedOpponents();
    /// Empties the list; no opponent is cleaned up and the engine is not told.
    void Cleanup();
    /// Resets the engine manager once (a later call does nothing), while the engine manager
    /// serves this registry: an older one disposed beside a newer leaves it the newer.
    void Dispose();

    /// Whether a driver simulated on this machine has the persona id.
    [[nodiscard]] bool IsLocalPersona(int64_t personaId) const;

protected:
    void Dispose(bool disposing);

private:
    /// Whether the engine's manager holds this registry: the last handed to it, not reset since.
    [[nodiscard]] bool HeldByTheEngine() const;

    /// The bus's receive filter, over the engine's manager `owner` (installed as a registry is
    /// made over it): a record about a driver simulated on this machine is dropped.
    static bool AcceptReceived(const void* owner, const Message& message, std::string& why);

    std::shared_ptr<GameCore::InternalOpponentManager> InternalOpponentManager_;  // the engine's; never released
    OpponentList Opponents_;
    bool disposed = false;
};

}  // namespace GameCore
