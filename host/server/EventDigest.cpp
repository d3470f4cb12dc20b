#include "server/EventDigest.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>

#include "server/GameServer.h"
#include "world/Instances.h"
#include "world/VisitedSet.h"
#include "world/World.h"

namespace gchost {

namespace {

constexpr uint32_t kEventLapsKey = 0x0ebdc165;    // an event's laps
constexpr uint32_t kEventLayoutKey = 0x7668d5a9;  // an event's track layout

/// A 64-bit digest (FNV-1a) of what is mixed into it.
class Digest {
public:
    void Mix(const void* bytes, size_t size) {
        for (size_t i = 0; i < size; ++i) value_ = (value_ ^ static_cast<const uint8_t*>(bytes)[i]) * 0x100000001b3ull;
    }
    template <typename T>
    void Mix(const T& value) {
        static_assert(std::is_arithmetic_v<T>);
        Mix(&value, sizeof value);
    }
    void Mix(const std::string& text) {
        Mix(text.size());
        Mix(text.data(), text.size());
    }
    /// One attribute: its key, type, length and every element by value (a text by its
    /// characters, never by the address a cell holds).
    void Mix(uint32_t key, const HostAttribute& attribute) {
        Mix(key);
        Mix(static_cast<int>(attribute.type));
        Mix(attribute.Length());
        if (attribute.type == AttributeType::Text) {
            for (size_t i = 0; i < attribute.cells.size(); ++i) {
                const char* address = nullptr;
                std::memcpy(&address, attribute.cells[i].bytes.data(), sizeof address);
                const bool own = address != nullptr && i < attribute.texts.size() && address == attribute.texts[i].c_str();
                Mix(static_cast<uint8_t>(address == nullptr ? 0 : own ? 1 : 2));  // null, its text, or an address of its own
                if (own) Mix(attribute.texts[i]);
            }
            return;
        }
        for (const HostAttribute::Cell& cell : attribute.cells) Mix(cell.bytes.data(), cell.bytes.size());
        for (const HostObject* value : attribute.values) Mix(attribute.type, value);
    }
    [[nodiscard]] uint64_t Value() const { return value_; }

private:
    void Mix(AttributeType type, const HostObject* value) {
        switch (type) {
        case AttributeType::Vector: {
            const auto* vector = static_cast<const HostVector3*>(value);
            for (float f : {vector->x, vector->y, vector->z}) Mix(f);
            break;
        }
        case AttributeType::CollectionKey: Mix(static_cast<const HostCollectionKey*>(value)->key); break;
        case AttributeType::StringKey:
            Mix(static_cast<const HostStringKey*>(value)->key);
            Mix(static_cast<const HostStringKey*>(value)->text);
            break;
        case AttributeType::Word: Mix(static_cast<const HostWord*>(value)->bits); break;
        case AttributeType::BlackBoardSlot: {
            const auto* slot = static_cast<const HostBlackBoardSlot*>(value);
            Mix(slot->channel), Mix(slot->boardKey), Mix(slot->flags);
            break;
        }
        case AttributeType::BehaviorSlot: {
            const auto* slot = static_cast<const HostBehaviorSlot*>(value);
            Mix(slot->channelKey), Mix(slot->typeKey), Mix(slot->flags);
            break;
        }
        default: break;
        }
    }
    uint64_t value_ = 0xcbf29ce484222325ull;
};

/// Every attribute a record has or inherits, by key, as the attribute database finds it: its
/// own first, then its parent's (of the same class) and so on; a cycle of parents ends there.
std::map<uint32_t, const HostAttribute*> Resolved(HostRecord& record) {
    AttributeDatabase& attributes = TheWorld().attributes;
    std::map<uint32_t, const HostAttribute*> resolved;
    VisitedSet<const HostRecord*> visited;
    for (HostRecord* current = &record; current != nullptr && visited.Insert(current);
         current = current->parentKey == 0 ? nullptr : attributes.Find(current->classKey, current->parentKey))
        for (const auto& [key, attribute] : current->attributes)
            if (!attribute.removed) resolved.emplace(key, &attribute);  // a nearer record's stays
    return resolved;
}

/// The records reached from `root` (its key), each once, as it finds them: mixes each with its
/// class and resolved attributes (but `skipped` of the root), then the gameplay triggers of
/// every key it reached. Each key is read as the module reads it; a key under which the
/// module finds no record is mixed as such.
uint64_t DigestFrom(uint32_t root, uint32_t skipped) {
    Digest digest;
    std::vector<uint32_t> keys{root};
    VisitedSet<uint32_t> named;
    named.Insert(root);
    for (size_t at = 0; at < keys.size(); ++at) {
        HostRecord* record = RecordTheModuleReads(keys[at]);
        digest.Mix(keys[at]);
        digest.Mix(static_cast<uint8_t>(record != nullptr));
        if (record == nullptr) continue;
        digest.Mix(record->classKey);
        for (const auto& [key, attribute] : Resolved(*record)) {
            if (at == 0 && key == skipped) continue;
            digest.Mix(key, *attribute);
            if (attribute->type != AttributeType::CollectionKey) continue;
            for (const HostObject* value : attribute->values) {
                const uint32_t next = static_cast<const HostCollectionKey*>(value)->key;
                if (named.Insert(next)) keys.push_back(next);
            }
        }
    }
    std::vector<uint32_t> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    for (const ScenarioTrigger& trigger : TheWorld().moving.collision.gameplayTriggers) {
        if (!std::binary_search(sorted.begin(), sorted.end(), trigger.key)) continue;
        digest.Mix(trigger.key);
        digest.Mix(trigger.type);
        for (float f : trigger.position) digest.Mix(f);
        for (float f : trigger.size) digest.Mix(f);
        digest.Mix(trigger.parameter);
        digest.Mix(trigger.enabled);
    }
    return digest.Value();
}

}  // namespace

EventDigests DigestEvent(uint32_t eventKey) {
    EventDigests digests;
    digests.records = DigestFrom(eventKey, kEventLapsKey);
    HostRecord* event = RecordTheModuleReads(eventKey);
    const HostAttribute* layout = event != nullptr ? TheWorld().attributes.Lookup(*event, kEventLayoutKey) : nullptr;
    const bool named = layout != nullptr && layout->type == AttributeType::CollectionKey && !layout->values.empty();
    digests.route = named ? DigestFrom(static_cast<const HostCollectionKey*>(layout->values.front())->key, 0) : Digest().Value();
    return digests;
}

uint64_t DigestScript(const std::vector<ServerNotice>& script, int64_t eventSessionId) {
    // In order of frame, then of the rest, so that the order the scenario writes them in does
    // not count.
    std::vector<std::tuple<int64_t, std::string, int64_t>> notices;
    for (const ServerNotice& notice : script)
        if (notice.eventSessionId == eventSessionId && notice.root != "AnnounceIncrement")
            notices.emplace_back(notice.frame, notice.root, notice.root == "EventTimingOut" ? notice.timeInMilliseconds : 0);
    std::sort(notices.begin(), notices.end());
    Digest digest;
    digest.Mix(notices.size());
    for (const auto& [frame, root, milliseconds] : notices) {
        digest.Mix(frame);
        digest.Mix(root);
        digest.Mix(milliseconds);
    }
    return digest.Value();
}

}  // namespace gchost
