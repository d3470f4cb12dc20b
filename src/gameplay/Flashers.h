#pragma once
// The HUD flashers: GameCore.FlasherBase, one short heads-up message made from the key of
// its Attrib.Gen.fe_flashers record (its text, clip, alignment and the rules by which the
// queue orders, times and drops it), and the kinds that fix their record or build their
// text: formatted, heat level, milestone, power-up, shielded, respawn, team-escape busted
// and lap time. A flasher does nothing until it is queued (gameplay/FlasherManager.h); the
// queue drives its status, id and timers, builds its front-end object when it starts it,
// and raises its Shown, Dismissed and Finished events on the front end's notices.

#include <cstdint>
#include <memory>
#include <string>

#include "core/Delegate.h"
#include "core/EventArgs.h"
#include "core/Object.h"
#include "core/Text.h"
#include "types/eFlasherStatus.h"

namespace Attrib::Gen {
class fe_flashers;
}
namespace Interop {
class FrontendFlasher;
}

namespace GameCore {

class Opponent;

class FlasherBase : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.FlasherBase")
    using FlasherHandlers = gamecore::Handlers<const std::shared_ptr<FlasherBase>&, const std::shared_ptr<gamecore::EventArgs>&>;

    /// Not queued (id -1, idle, timers 0), with the record of the key and its localised
    /// text (the empty text when the record has none).
    explicit FlasherBase(uint32_t recordKey);
    ~FlasherBase() override;

    /// Not queued again: id -1, both timers 0, idle.
    void Reset();
    /// Reset, then the id.
    void SetId(int32_t id);
    [[nodiscard]] int32_t get_Id() const { return Id; }
    [[nodiscard]] const std::string& get_Text() const { return Text; }
    [[nodiscard]] const std::shared_ptr<Attrib::Gen::fe_flashers>& get_Attributes() const { return Attributes; }

    // The record's values, read at every call.
    std::string get_ClipName();
    int32_t get_VAlign();
    int32_t get_Priority();
    float get_Duration();
    float get_MaxQueueTime();
    bool get_DropWhenPreempted();

    // The queue's state of the flasher.
    [[nodiscard]] eFlasherStatus get_Status() const { return Status; }
    void set_Status(eFlasherStatus status) { Status = status; }
    [[nodiscard]] float get_QueueTime() const { return QueueTime; }
    void set_QueueTime(float seconds) { QueueTime = seconds; }
    [[nodiscard]] float get_DisplayTime() const { return DisplayTime; }
    void set_DisplayTime(float seconds) { DisplayTime = seconds; }

    GC_EVENT_MEMBER(Shown, true)
    GC_EVENT_MEMBER(Dismissed, true)
    GC_EVENT_MEMBER(Finished, true)
    /// Raised by the queue: the handlers in order, with this flasher and empty arguments.
    void RaiseShown() { Raise(Shown); }
    void RaiseDismissed() { Raise(Dismissed); }
    void RaiseFinished() { Raise(Finished); }

    /// -1, 0 or 1 as this flasher's priority is lower than, equal to or higher than the
    /// other's; a null flasher is the null-reference error.
    virtual int32_t CompareTo(const std::shared_ptr<FlasherBase>& other);
    /// A new front-end object filled in this order: mId, message, clip name, alignment.
    virtual std::shared_ptr<Interop::FrontendFlasher> CreateFrontendFlasherObj();

protected:
    std::string Text;

private:
    void Raise(FlasherHandlers& handlers);

    eFlasherStatus Status = eFlasherStatus::eIdle;
    int32_t Id = -1;
    float QueueTime = 0.0f;
    float DisplayTime = 0.0f;
    std::shared_ptr<Attrib::Gen::fe_flashers> Attributes;  // owned
    FlasherHandlers Shown;
    FlasherHandlers Dismissed;
    FlasherHandlers Finished;
};

/// The record's text with its placeholder {0} filled with the argument's text, once.
class FormattedFlasher : public FlasherBase {
public:
    GC_CLASS_NAME("GameCore.FormattedFlasher")
    FormattedFlasher(uint32_t recordKey, const gamecore::NullableString& argument);
    /// The host's form: the argument is any object, formatted as its text.
    static std::shared_ptr<FormattedFlasher> Create(uint32_t recordKey, const gamecore::ObjectPtr& argument);
};

/// The front end also gets the heat level.
class HeatLevelFlasher : public FlasherBase {
public:
    GC_CLASS_NAME("GameCore.HeatLevelFlasher")
    static constexpr uint32_t kRecordKey = 0x25dc9c6f;
    explicit HeatLevelFlasher(int32_t heatLevel) : FlasherBase(kRecordKey), HeatLevel(heatLevel) {}
    /// The base's fill, then HeatLevel.
    std::shared_ptr<Interop::FrontendFlasher> CreateFrontendFlasherObj() override;

private:
    int32_t HeatLevel;
};

/// The text is the name, a comma and the value in decimal (the record's text is not used).
class MilestoneFlasher : public FlasherBase {
public:
    GC_CLASS_NAME("GameCore.MilestoneFlasher")
    static constexpr uint32_t kRecordKey = 0x6071138e;
    MilestoneFlasher(const gamecore::NullableString& name, uint32_t value);
};

/// A power-up used by one driver on another: the message for the local player's part (or
/// for bystanders when the record asks for it) with the other driver's name; queued by
/// its construction when one of the messages applies, else left with the record's text.
/// Persona ids are widened without sign.
class PowerupFlasher : public FlasherBase {
public:
    GC_CLASS_NAME("GameCore.PowerupFlasher")
    /// The flasher, queued when a message applies.
    static std::shared_ptr<PowerupFlasher> Create(uint32_t recordKey, uint32_t firstPersonaId, uint32_t secondPersonaId);
    /// Use Create; `queue` says whether Create queues the flasher.
    PowerupFlasher(uint32_t recordKey, uint32_t firstPersonaId, uint32_t secondPersonaId, bool& queue);
};

/// A power-up shielded: the message for the local player's part, else the bystanders'
/// message, with the localised text of a second flasher record inserted. Persona ids are
/// widened with their sign. Its maker queues it.
class ShieldedFlasher : public FlasherBase {
public:
    GC_CLASS_NAME("GameCore.ShieldedFlasher")
    static constexpr uint32_t kRecordKey = 0xb174c5a7;
    ShieldedFlasher(uint32_t insertedRecordKey, int32_t firstPersonaId, int32_t secondPersonaId);
};

/// The respawn countdown: the front end also gets the timer (milliseconds); a dismissal
/// from the front end takes the flasher out of the queue at once.
class RespawnFlasher : public FlasherBase {
public:
    GC_CLASS_NAME("GameCore.RespawnFlasher")
    static constexpr uint32_t kRecordKey = 0x8d38bda7;
    explicit RespawnFlasher(float timerMilliseconds);
    ~RespawnFlasher() override;
    /// The base's fill, then Timer.
    std::shared_ptr<Interop::FrontendFlasher> CreateFrontendFlasherObj() override;
    void OnDismissed(const std::shared_ptr<FlasherBase>& sender, const std::shared_ptr<gamecore::EventArgs>& args);

private:
    float Timer;
};

class TeamEscapeBustedFlasher : public FlasherBase {
public:
    GC_CLASS_NAME("GameCore.TeamEscapeBustedFlasher")
    static constexpr uint32_t kRecordKey = 0x7ffadc45;
    TeamEscapeBustedFlasher() : FlasherBase(kRecordKey) {}
};

/// A lap time: the record's text with {0} = the time as the lap-time format gives it.
class TimeFlasher : public FlasherBase {
public:
    GC_CLASS_NAME("GameCore.TimeFlasher")
    TimeFlasher(uint32_t recordKey, float seconds);
};

}  // namespace GameCore
