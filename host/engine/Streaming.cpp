// World streaming: the engine's monitor, its tokens and their listeners.

#include <cmath>

#include "engine/EngineFunctions.h"
#include "world/Polyline.h"
#include "world/Vectors.h"
#include "world/World.h"

namespace gchost {

namespace {
// Serves the streaming monitors and the tokens they create, each token being a place with a radius
// and at most one listener. A monitor's list decides which tokens are its own, and its calls look
// a token up there before acting on it. Refreshing works out whether a token is streamed in and
// reports the result. The section queries use only the token's position and the section size in
// the shared streaming state.
HostStreamingMonitor* Monitor(void* self) { return TheWorld().objects.Get<HostStreamingMonitor>(self); }
HostStreamingToken* Token(void* self) { return TheWorld().objects.Get<HostStreamingToken>(self); }
/// A token of this monitor, else null.
HostStreamingToken* TokenOf(HostStreamingMonitor& monitor, void* token) {
    HostStreamingToken* found = Token(token);
    if (found == nullptr) return nullptr;
    // Being a known token is not enough: one made by another monitor gives null, so a monitor
    // cannot refresh or destroy tokens it does not own.
    for (HostStreamingToken* t : monitor.tokens)
        if (t == found) return found;
    return nullptr;
}
}  // namespace

namespace engine {

void* GameCore__StreamingMonitor__StreamingMonitor__336() { return TheWorld().objects.Make<HostStreamingMonitor>(); }
void GameCore__StreamingMonitor___StreamingMonitor__337(void* self) {
    HostStreamingMonitor* monitor = Monitor(self);
    // A permanent monitor keeps its tokens as well as itself. For others the loop below takes the
    // last token until none is left, which relies on DestroyToken removing it from the list.
    if (monitor == nullptr || TheWorld().objects.IsPermanent(self)) return;
    while (!monitor->tokens.empty()) DestroyToken(*monitor, monitor->tokens.back());
    // Released last, because destroying the tokens still needs the monitor.
    TheWorld().objects.Release<HostStreamingMonitor>(self);
}
void* GameCore__StreamingMonitor__Create__338(void* self, void* position, float radius) {
    HostStreamingMonitor* monitor = Monitor(self);
    if (monitor == nullptr) return nullptr;
    auto* token = TheWorld().objects.Make<HostStreamingToken>();
    // A missing position does not fail the call; the token keeps its default position.
    if (const HostVector3* p = FindVector3(position)) token->position = {p->x, p->y, p->z};
    // An infinite radius or one that is not a number becomes 0, while a negative one is kept as
    // given.
    token->radius = std::isfinite(radius) ? radius : 0.0f;
    monitor->tokens.push_back(token);
    return token;
}
void GameCore__StreamingMonitor__Destroy__339(void* self, void* token) {
    HostStreamingMonitor* monitor = Monitor(self);
    if (monitor == nullptr) return;
    if (HostStreamingToken* found = TokenOf(*monitor, token)) DestroyToken(*monitor, found);
}
void GameCore__StreamingMonitor__Enable__340(void* self) {
    if (HostStreamingMonitor* monitor = Monitor(self)) {
        monitor->enabled = true;
        // Counts calls, not changes, so enabling twice in a row adds 2.
        ++monitor->enables;
    }
}
void GameCore__StreamingMonitor__Disable__341(void* self) {
    if (HostStreamingMonitor* monitor = Monitor(self)) {
        monitor->enabled = false;
        ++monitor->disables;
    }
}
void GameCore__StreamingMonitor__RefreshTokens__342(void* self) {
    HostStreamingMonitor* monitor = Monitor(self);
    if (monitor == nullptr) return;
    // The loop runs over a copy so that a report which creates or destroys tokens cannot upset it.
    // TokenOf then skips any token that has left the list meanwhile, and one added during the loop
    // waits for the next refresh.
    const std::vector<HostStreamingToken*> tokens = monitor->tokens;
    for (HostStreamingToken* token : tokens)
        if (TokenOf(*monitor, token) != nullptr) ReportToken(*token, IsStreamedIn(*token));
}
uint8_t GameCore__StreamingMonitor__RefreshToken__343(void* self, void* token) {
    HostStreamingMonitor* monitor = Monitor(self);
    HostStreamingToken* found = monitor ? TokenOf(*monitor, token) : nullptr;
    if (found == nullptr) return 0;
    // Worked out once, so that the listener and the caller get the same answer, and the token is
    // not touched again after the report.
    const bool in = IsStreamedIn(*found);
    ReportToken(*found, in);
    return in;
}

void GameCore__StreamingToken__344(void* self) {
    // Tokens end with the monitor's Destroy; a release of one still listed is refused.
    (void)self;
}
int32_t GameCore__StreamingToken__GetSectionId__345(void* self) {
    HostStreamingToken* token = Token(self);
    return token ? SectionOf(token->position, TheWorld().moving.streaming.sectionSize) : 0;
}
int32_t GameCore__StreamingToken__GetCombinedSectionId__346(void* self) {
    // The section of the block of two by two sections the token lies in.
    HostStreamingToken* token = Token(self);
    // Doubling the size makes SectionOf number the larger blocks: sections of 250 a side give
    // blocks of 500.
    return token ? SectionOf(token->position, 2.0f * TheWorld().moving.streaming.sectionSize) : 0;
}
uint8_t GameCore__StreamingToken__IsNear__347(void* self, void* position, float distance) {
    HostStreamingToken* token = Token(self);
    const HostVector3* p = FindVector3(position);
    if (token == nullptr || p == nullptr) return 0;
    // The token's own radius plays no part. A distance exactly at the limit counts as near.
    return PlanarDistance(token->position, {p->x, p->y, p->z}) <= distance;
}
uint8_t GameCore__StreamingToken__IsOnSection__348(void* self, int32_t section) {
    HostStreamingToken* token = Token(self);
    // The null test matters for section 0, since GetSectionId also answers 0 for a missing token.
    return token != nullptr && SectionOf(token->position, TheWorld().moving.streaming.sectionSize) == section;
}
void GameCore__StreamingToken__Listen__349(void* self, void* listener) {
    HostStreamingToken* token = Token(self);
    auto& streaming = TheWorld().moving.streaming;
    if (token == nullptr) {
        // No token to keep it: the reference goes straight back.
        if (listener != nullptr && streaming.releaseListener) streaming.releaseListener(listener);
        return;
    }
    void* previous = token->listener;
    // The new listener is in place before the old one is released, so code run by that release
    // already finds the token updated. Clearing the reported state forgets what the old listener
    // was told. Setting the same listener again still releases once, as each call brings its own
    // reference; a null simply ends listening.
    token->listener = listener;
    token->reported.reset();
    if (previous != nullptr && streaming.releaseListener) streaming.releaseListener(previous);
}

}  // namespace engine
}  // namespace gchost
