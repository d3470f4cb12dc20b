/*
 * Builds the flashers that the queue holds, from records found by key. Text is settled at
 * construction: the base localises the record's text, and derived constructors format or replace
 * it. FlasherManager then gives an id through SetId, orders entries with CompareTo and, on
 * starting the head, calls CreateFrontendFlasherObj for the object it hands to the front end. Some
 * kinds add a field of their own to that object.
 */
#include "gameplay/Flashers.h"

#include "core/Errors.h"
#include "engine/events/FeFlashers.h"
#include "engine/events/Icons.h"
#include "engine/events/Localizer.h"
#include "gameplay/Event.h"
#include "gameplay/FlasherManager.h"
#include "gameplay/FormatUtils.h"
#include "gameplay/Opponent.h"

namespace GameCore {

// ---- base ----

FlasherBase::FlasherBase(uint32_t recordKey) : Attributes(std::make_shared<Attrib::Gen::fe_flashers>(recordKey)) {
    Text = Attrib::Gen::fe_flashers::Localize(Attributes->get_Text());
    Reset();
}

FlasherBase::~FlasherBase() = default;

// Clears only the queue's state; text, record and handlers stay, so a flasher that has left the
// queue can be added again. The id -1 cannot clash with a queued entry, whose ids start at 1.
void FlasherBase::Reset() {
    Id = -1;
    QueueTime = 0.0f;
    DisplayTime = 0.0f;
    Status = eFlasherStatus::eIdle;
}

// Reset must come first because it writes -1 to Id. The queue also passes an entry its own id to
// make it idle again: with id 5, the by-value argument survives the reset and 5 is put back.
void FlasherBase::SetId(int32_t id) {
    Reset();
    Id = id;
}

std::string FlasherBase::get_ClipName() { return Attributes->get_ClipName(); }
int32_t FlasherBase::get_VAlign() { return Attributes->get_VAlign(); }
int32_t FlasherBase::get_Priority() { return Attributes->get_Priority(); }
// A negative value means no limit: the queue cancels on time only when the duration is zero or
// more.
float FlasherBase::get_Duration() { return Attributes->get_Duration(); }
// Negative again means no limit, so such an entry can wait indefinitely.
float FlasherBase::get_MaxQueueTime() { return Attributes->get_MaxQueueTime(); }
bool FlasherBase::get_DropWhenPreempted() { return Attributes->get_DropWhenPreempted(); }

void FlasherBase::Raise(FlasherHandlers& handlers) {
    if (handlers.Empty()) return;
    handlers.Raise(SharedAs<FlasherBase>(), gamecore::EventArgs::Empty());
}

int32_t FlasherBase::CompareTo(const std::shared_ptr<FlasherBase>& other) {
    const int32_t mine = get_Priority();
    const int32_t theirs = gamecore::Deref(other, "the other flasher").get_Priority();
    // Compared rather than subtracted, since a difference of two int32 values can overflow.
    // Priorities 3 and 7 give -1, which sorts the 3 nearer the head.
    return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
}

// The flasher needs its queue id by now, because the front end's notices are matched to entries by
// that id.
std::shared_ptr<Interop::FrontendFlasher> FlasherBase::CreateFrontendFlasherObj() {
    auto flasher = std::make_shared<Interop::FrontendFlasher>();
    flasher->set_mId(Id);
    flasher->SetMessage(Text);
    flasher->SetClipName(get_ClipName());
    flasher->set_vAlign(get_VAlign());
    return flasher;
}

// ---- kinds with their own text or front-end fields ----

FormattedFlasher::FormattedFlasher(uint32_t recordKey, const gamecore::NullableString& argument) : FlasherBase(recordKey) {
    // The base constructor has already localised Text, which serves here as the pattern and is
    // then overwritten by the result.
    Text = gamecore::FormatLocalized(Text, argument);
}

std::shared_ptr<FormattedFlasher> FormattedFlasher::Create(uint32_t recordKey, const gamecore::ObjectPtr& argument) {
    // Stays null when there is no argument, which keeps that case distinct from an empty string.
    gamecore::NullableString text;
    if (argument) text = argument->ToString();
    return std::make_shared<FormattedFlasher>(recordKey, text);
}

std::shared_ptr<Interop::FrontendFlasher> HeatLevelFlasher::CreateFrontendFlasherObj() {
    std::shared_ptr<Interop::FrontendFlasher> flasher = FlasherBase::CreateFrontendFlasherObj();
    // Read when the flasher is started, not when it is built, so a later change to HeatLevel still
    // counts until then.
    flasher->set_HeatLevel(HeatLevel);
    return flasher;
}

MilestoneFlasher::MilestoneFlasher(const gamecore::NullableString& name, uint32_t value) : FlasherBase(kRecordKey) {
    // Replaces the record's localised text with the raw pair: "Jump" and 3 give "Jump,3", and a
    // null name gives ",3".
    Text = name.value_or(std::string()) + "," + std::to_string(value);
}

// ---- power-up and shielded: the message depends on where the local player stands ----

namespace {

struct Pair {
    std::shared_ptr<Opponent> first, second;
};

/// The two drivers by persona id as the game knows them (Event::FindDriver; null when absent).
Pair FindPair(int64_t first, int64_t second) {
    Pair pair;
    pair.first = Event::FindDriver(first);
    pair.second = Event::FindDriver(second);
    return pair;
}

bool IsLocalHuman(const std::shared_ptr<Opponent>& opponent) { return gamecore::As<Opponents::LocalHumanOpponent>(opponent) != nullptr; }

/// The name of `preferred`, or of `other` when `preferred` is null.
std::string NameOf(const std::shared_ptr<Opponent>& preferred, const std::shared_ptr<Opponent>& other) {
    const std::shared_ptr<Opponent>& named = preferred ? preferred : other;
    return named ? named->ToString() : std::string();
}

}  // namespace

// A constructor cannot return a verdict, so `queue` tells Create whether a message applied. The
// local player is looked for as first driver, then as second; otherwise the bystander message is
// used if the record allows it and at least one driver is known.
PowerupFlasher::PowerupFlasher(uint32_t recordKey, uint32_t firstPersonaId, uint32_t secondPersonaId, bool& queue)
    : FlasherBase(recordKey) {
    queue = false;
    Attrib::Gen::fe_flashers& record = *get_Attributes();
    const Pair pair = FindPair(static_cast<int64_t>(firstPersonaId), static_cast<int64_t>(secondPersonaId));
    gamecore::NullableString message;
    std::string name;
    if (IsLocalHuman(pair.first)) {
        message = Attrib::Gen::fe_flashers::Localize(record.get_FirstOpponentMessage());
        // Names the other driver; if that one is unknown, the local player's own name fills the
        // gap.
        name = NameOf(pair.second, pair.first);
    } else if (IsLocalHuman(pair.second)) {
        message = Attrib::Gen::fe_flashers::Localize(record.get_SecondOpponentMessage());
        name = NameOf(pair.first, pair.second);
    } else if (record.get_ShowToBystanders() && (pair.first || pair.second)) {
        message = Attrib::Gen::fe_flashers::Localize(record.get_BystanderMessage());
        name = NameOf(pair.second, pair.first);
    } else {
        // Nothing to tell this player: `queue` stays false and Text keeps the base's localised
        // text.
        return;
    }
    Text = gamecore::FormatLocalized(message, name);
    queue = true;
}

std::shared_ptr<PowerupFlasher> PowerupFlasher::Create(uint32_t recordKey, uint32_t firstPersonaId, uint32_t secondPersonaId) {
    bool queue = false;
    auto flasher = std::make_shared<PowerupFlasher>(recordKey, firstPersonaId, secondPersonaId, queue);
    // Queued only once make_shared has returned, as Add needs the shared pointer. The flasher is
    // returned either way; one that was not queued still has id -1.
    if (queue) FlasherManager::get_Instance()->Add(flasher);
    return flasher;
}

// Two records take part: the flasher's own supplies the sentence, and the inserted one supplies
// the words placed in it. Queueing is left to the caller.
ShieldedFlasher::ShieldedFlasher(uint32_t insertedRecordKey, int32_t firstPersonaId, int32_t secondPersonaId) : FlasherBase(kRecordKey) {
    Attrib::Gen::fe_flashers inserted(insertedRecordKey);
    Attrib::Gen::fe_flashers& record = *get_Attributes();
    const Pair pair = FindPair(firstPersonaId, secondPersonaId);
    // Some message is always picked: the bystander one also covers the case where neither driver
    // is found.
    std::shared_ptr<LocalizationHash> chosen = IsLocalHuman(pair.first)    ? record.get_FirstOpponentMessage()
                                               : IsLocalHuman(pair.second) ? record.get_SecondOpponentMessage()
                                                                           : record.get_BystanderMessage();
    Text = gamecore::FormatLocalized(Attrib::Gen::fe_flashers::Localize(chosen),
                                     Attrib::Gen::fe_flashers::Localize(inserted.get_Text()));
}

// ---- respawn, busted, lap time ----

RespawnFlasher::RespawnFlasher(float timerMilliseconds) : FlasherBase(kRecordKey), Timer(timerMilliseconds) {
    add_Dismissed<&RespawnFlasher::OnDismissed>(this);  // its own event: held by address
}

RespawnFlasher::~RespawnFlasher() = default;

std::shared_ptr<Interop::FrontendFlasher> RespawnFlasher::CreateFrontendFlasherObj() {
    std::shared_ptr<Interop::FrontendFlasher> flasher = FlasherBase::CreateFrontendFlasherObj();
    flasher->set_Timer(Timer);
    return flasher;
}

// Dismissal alone only raises an event in the queue; this handler turns it into a removal. A
// running entry is thereby cancelled and leaves after the finished notice.
void RespawnFlasher::OnDismissed(const std::shared_ptr<FlasherBase>&, const std::shared_ptr<gamecore::EventArgs>&) {
    FlasherManager::get_Instance()->RemoveFlasher(get_Id());
}

TimeFlasher::TimeFlasher(uint32_t recordKey, float seconds) : FlasherBase(recordKey) {
    // The time is turned into text first, then placed in the pattern the base constructor
    // localised.
    Text = gamecore::FormatLocalized(Text, FormatUtils::FormatTime(seconds));
}

}  // namespace GameCore
