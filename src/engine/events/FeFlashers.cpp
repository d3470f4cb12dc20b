/*
 * Looks up a HUD flasher's attributes in an engine collection, one attribute key per accessor. The
 * constructor makes the collection ready, the accessors read through it without keeping results,
 * and Localize turns a message that one of them returned into display text.
 */
#include "engine/events/FeFlashers.h"

#include <cstring>

#include "engine/events/Localizer.h"
#include "engine/world/AttributeReader.h"

namespace Attrib::Gen {

using namespace gamecore::attrib;

fe_flashers::fe_flashers(uint32_t recordKey) : collection_(std::make_shared<GameCore::InternalCollection>(kClassKey, recordKey)) {
    // A collection that is already valid is not loaded again. Otherwise the load is requested
    // here, ahead of any accessor call.
    if (!collection_->IsValid()) collection_->LoadSync();
}

fe_flashers::~fe_flashers() = default;

std::shared_ptr<GameCore::LocalizationHash> fe_flashers::get_Text() { return ReadRecord<GameCore::LocalizationHash>(collection_, kText); }

std::string fe_flashers::get_ClipName() {
    const void* storage = collection_->GetAttributePointer(kClipName, 0);
    // Without this test an absent attribute would make the copy below read from a null address.
    if (storage == nullptr) return std::string();
    const char* text = nullptr;
    // The storage holds a pointer to the characters, not the characters themselves. Copying its
    // bytes out avoids assuming anything about the storage's alignment or type.
    std::memcpy(&text, storage, sizeof text);
    return gamecore::FromEngineTextOrEmpty(text);
}

int32_t fe_flashers::get_VAlign() { return ReadInt32(collection_, kVAlign); }
int32_t fe_flashers::get_Priority() { return ReadInt32(collection_, kPriority); }
float fe_flashers::get_Duration() { return ReadSingle(collection_, kDuration); }
float fe_flashers::get_MaxQueueTime() { return ReadSingle(collection_, kMaxQueueTime); }
bool fe_flashers::get_DropWhenPreempted() { return ReadBoolean(collection_, kDropWhenPreempted); }

std::shared_ptr<GameCore::LocalizationHash> fe_flashers::get_FirstOpponentMessage() {
    return ReadRecord<GameCore::LocalizationHash>(collection_, kFirstOpponentMessage);
}
std::shared_ptr<GameCore::LocalizationHash> fe_flashers::get_SecondOpponentMessage() {
    return ReadRecord<GameCore::LocalizationHash>(collection_, kSecondOpponentMessage);
}
std::shared_ptr<GameCore::LocalizationHash> fe_flashers::get_BystanderMessage() {
    return ReadRecord<GameCore::LocalizationHash>(collection_, kBystanderMessage);
}
bool fe_flashers::get_ShowToBystanders() { return ReadBoolean(collection_, kShowToBystanders); }

std::string fe_flashers::Localize(const std::shared_ptr<GameCore::LocalizationHash>& message) {
    // Both forms of "no message" are caught before the hash is read: a null shared_ptr and a
    // wrapper over a null pointer.
    if (message == nullptr || message->Pointer() == nullptr) return std::string();
    return GameCore::Localizer::GetLocalizedString(message->get_Hash()).value_or(std::string());
}

}  // namespace Attrib::Gen
