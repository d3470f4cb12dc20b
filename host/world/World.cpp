#include "world/World.h"

#include "engine/Journal.h"
#include "runtime/Runtime.h"

namespace gchost {

namespace {
World* g_world = nullptr;
}  // namespace

World& TheWorld() {
    if (g_world == nullptr) g_world = new World();
    return *g_world;
}

void ResetWorld() {
    delete g_world;
    g_world = new World();
    TheJournal() = Journal{};  // entries cleared and recording off
    TheConsole().Clear();
    TheNotices() = Notices{};
}

}  // namespace gchost
