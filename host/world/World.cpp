#include "world/World.h"

#include "engine/Journal.h"
#include "runtime/Runtime.h"

namespace gchost {

World* detail::g_world = nullptr;

World& detail::MakeWorld() {
    if (g_world == nullptr) g_world = new World();
    return *g_world;
}

void ResetWorld() {
    using detail::g_world;
    delete g_world;
    g_world = new World();
    TheJournal() = Journal{};  // entries cleared and recording off
    TheConsole().Clear();
    TheNotices() = Notices{};
}

}  // namespace gchost
