#pragma once
// Attrib.Gen.fe_flashers: the attribute record of one kind of HUD flasher (class key
// 0x9d83c31b), found by the kind's record key. The record owns its collection and is loaded
// before anything is read from it; every accessor asks the engine anew. A missing number or
// flag reads as 0 or false, a missing clip name as the empty text, and a missing message as
// a hash wrapper over no value (whose hash the engine answers).

#include <cstdint>
#include <memory>
#include <string>

#include "core/Object.h"

namespace GameCore {
class InternalCollection;
class LocalizationHash;
}  // namespace GameCore

namespace Attrib::Gen {

class fe_flashers : public gamecore::Object {
public:
    GC_CLASS_NAME("Attrib.Gen.fe_flashers")
    static constexpr uint32_t kClassKey = 0x9d83c31b;

    // Attribute keys of the accessors below.
    static constexpr uint32_t kText = 0x4a8d4b7d;
    static constexpr uint32_t kClipName = 0xbf83e3bc;
    static constexpr uint32_t kVAlign = 0x6f9c488f;
    static constexpr uint32_t kPriority = 0xa96fce56;
    static constexpr uint32_t kDuration = 0xeefc8b0e;
    static constexpr uint32_t kMaxQueueTime = 0x09ac7cf0;
    static constexpr uint32_t kDropWhenPreempted = 0x7dd78bbd;
    static constexpr uint32_t kFirstOpponentMessage = 0xace8396e;
    static constexpr uint32_t kSecondOpponentMessage = 0x3e014e23;
    static constexpr uint32_t kBystanderMessage = 0x8c3e6a58;
    static constexpr uint32_t kShowToBystanders = 0x1a8021d1;

    /// The record of the key, loaded synchronously when the engine does not hold it loaded.
    explicit fe_flashers(uint32_t recordKey);
    ~fe_flashers() override;

    std::shared_ptr<GameCore::LocalizationHash> get_Text();
    std::string get_ClipName();
    int32_t get_VAlign();
    int32_t get_Priority();
    float get_Duration();
    float get_MaxQueueTime();
    bool get_DropWhenPreempted();
    std::shared_ptr<GameCore::LocalizationHash> get_FirstOpponentMessage();
    std::shared_ptr<GameCore::LocalizationHash> get_SecondOpponentMessage();
    std::shared_ptr<GameCore::LocalizationHash> get_BystanderMessage();
    bool get_ShowToBystanders();

    /// The localised text of a message the accessors gave: the empty text when the record
    /// lacks the attribute or the localizer has no text for it.
    static std::string Localize(const std::shared_ptr<GameCore::LocalizationHash>& message);

private:
    std::shared_ptr<GameCore::InternalCollection> collection_;  // owned
};

}  // namespace Attrib::Gen
