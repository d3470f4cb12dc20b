#pragma once
// The engine's blackboard (one board per channel, named by a 32-bit key), the blackboard
// slot records of the attribute database with their flag words, and the flag word of a
// point of interest's record.

#include <cstdint>
#include <memory>

#include "engine/world/Attribute.h"
#include "engine/world/Facade.h"
#include "types/BlackBoardChannel.h"
#include "types/BlackBoardFlag.h"

namespace GameCore {

class BlackBoard : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.BlackBoard")
    GC_FACADE_WRAPPERS(BlackBoard, Vornic::ExposedCommonBase)
    // No release function: the engine's blackboard is never owned.

    /// The engine's blackboard, unowned; a new facade on every call.
    static std::shared_ptr<BlackBoard> Get() { return gamecore::Unowned<BlackBoard>(gamecore::engine::GameCore__BlackBoard__Get__12()); }
    /// Switches the channel to the board named by the key.
    void Change(BlackBoardChannel channel, uint32_t board) {
        gamecore::Forward<void>(gamecore::engine::GameCore__BlackBoard__Change__13, Pointer(), channel, board);
    }

    class BoardMonitorPair : public Vornic::ExposedCommonBase {
    public:
        GC_CLASS_NAME("GameCore.BlackBoard+BoardMonitorPair")
        GC_FACADE_WRAPPERS(BoardMonitorPair, Vornic::ExposedCommonBase)
        GC_FACADE_RELEASE(BoardMonitorPair, GameCore__BlackBoard__BoardMonitorPair__14)
        GC_FACADE_FIELD(uint32_t, board, GameCore__BlackBoard__BoardMonitorPair__board__16, GameCore__BlackBoard__BoardMonitorPair__board__15)
        GC_FACADE_FIELD(uint32_t, monitor, GameCore__BlackBoard__BoardMonitorPair__monitor__18, GameCore__BlackBoard__BoardMonitorPair__monitor__17)
    };
};

class BlackBoardFlags : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.BlackBoardFlags")
    GC_FACADE_WRAPPERS(BlackBoardFlags, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(BlackBoardFlags, GameCore__BlackBoardFlags__304)
    GC_FACADE_FIELD(uint32_t, mBits, GameCore__BlackBoardFlags__mBits__306, GameCore__BlackBoardFlags__mBits__305)
};

/// One element of a record's blackboard-slot array: a channel, a board key, a flag word.
/// The readers of the key and the flags return new owned copies.
class BlackBoardSlot : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.BlackBoardSlot")
    GC_FACADE_WRAPPERS(BlackBoardSlot, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(BlackBoardSlot, GameCore__BlackBoardSlot__307)
    GC_FACADE_FIELD(int32_t, mChannel, GameCore__BlackBoardSlot__mChannel__309, GameCore__BlackBoardSlot__mChannel__308)
    GC_FACADE_RECORD_FIELD(StringKey, mBlackBoardKey, GameCore__BlackBoardSlot__mBlackBoardKey__311, GameCore__BlackBoardSlot__mBlackBoardKey__310)
    GC_FACADE_RECORD_FIELD(BlackBoardFlags, mFlags, GameCore__BlackBoardSlot__mFlags__313, GameCore__BlackBoardSlot__mFlags__312)
};

/// One board to switch a channel to, as a flow hands it to a component: the channel, then
/// the board's key.
struct InternalBlackboardSlot {
    BlackBoardChannel Channel = BlackBoardChannel::kBlackBoard_Audio;
    uint32_t Key = 0;
};

/// The flag word of a point of interest's record; bit 0x1 asks for a map icon.
class PoiBehaviorFlags : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.PoiBehaviorFlags")
    GC_FACADE_WRAPPERS(PoiBehaviorFlags, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(PoiBehaviorFlags, GameCore__PoiBehaviorFlags__314)
    GC_FACADE_FIELD(uint32_t, mBits, GameCore__PoiBehaviorFlags__mBits__316, GameCore__PoiBehaviorFlags__mBits__315)
};

}  // namespace GameCore
