#include "engine/events/LendToEngine.h"

namespace gamecore {

namespace {
/// The note of the engine object, or null (none yet, or no module state: before static
/// initialisation and while it is torn down).
CoreState::HandedOver* NoteOf(const void* engineObject) {
    CoreState* state = LayerState<CoreState>::current;
    if (state == nullptr) return nullptr;
    for (CoreState::HandedOver& note : state->handedOver)
        if (note.engineObject == engineObject) return &note;
    return nullptr;
}
}  // namespace

void NoteHandedOver(const void* engineObject, const std::shared_ptr<Object>& object) {
    const CoreState::HandedOver note{engineObject, object.get(), object};
    if (CoreState::HandedOver* before = NoteOf(engineObject)) *before = note;
    else if (LayerState<CoreState>::current != nullptr) State().handedOver.push_back(note);
}

std::shared_ptr<Object> HandedOverTo(const void* engineObject) {
    const CoreState::HandedOver* note = NoteOf(engineObject);
    return note != nullptr ? note->live.lock() : nullptr;
}

bool HoldsHandedOver(const void* engineObject, const Object* object) {
    const CoreState::HandedOver* note = NoteOf(engineObject);
    return note != nullptr && object != nullptr && note->object == object;
}

}  // namespace gamecore
