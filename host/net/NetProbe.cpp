/*
 * Tests the link by sending one numbered record a frame through the engine's functions and sorting
 * what comes back into probes and other records. Begin has to run first, since the later steps
 * call through the pointers it resolves. The tallies are complete once End has drained the last
 * records.
 */
#include "net/NetProbe.h"

#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>

#include "gamecore/abi.h"
#include "net/GameplayRecord.h"
#include "net/PeerLink.h"
#include "runtime/Runtime.h"
#include "world/World.h"

namespace gchost {

uint32_t NetProbe::Kind() { return Hash32("gamecore-host.NetProbe"); }

void NetProbe::Begin(HostContext& context) {
    if (context.link == nullptr) throw std::runtime_error("the link probe needs a peer link");
    self_ = context.link->Port();
    send_ = reinterpret_cast<SendFn>(Resolve(GC_LIBRARY_ENGINE, "_Vornic_expose___GameCore__Net__SendGameplayMessage__262"));
    recv_ = reinterpret_cast<RecvFn>(Resolve(GC_LIBRARY_ENGINE, "_Vornic_expose___GameCore__Net__RecvGameplayMessage__263"));
    // Checked once here, because Frame and Drain call both pointers without looking.
    if (send_ == nullptr || recv_ == nullptr) throw std::runtime_error("the engine has no gameplay-record functions");
}

void NetProbe::Frame(HostContext&, int64_t frame, double) {
    Drain();
    std::vector<uint8_t> payload;
    AppendLittleEndian32(payload, self_);
    // Only the low 32 bits of the frame travel, so the sequence starts again at 0 after 2^32
    // frames.
    AppendLittleEndian32(payload, static_cast<uint32_t>(frame));
    std::vector<uint8_t> record = MakeGameplayRecord(TheWorld().gameplayPort, Kind(), payload);
    send_(record.data(), static_cast<int32_t>(record.size()));
    ++sent_;
}

void NetProbe::End(HostContext& context) {
    // One more reading of the link, so that records that came after the last frame's drain can
    // still be counted.
    if (context.link) context.link->Poll(TheWorld().net);
    Drain();
    if (!context.options.json)
        context.err << "net probe: sent " << sent_ << ", received " << received_.size() << " probes and " << foreign_
                    << " other records\n";
}

void NetProbe::Drain() {
    uint8_t buffer[kMaxGameplayRecord];
    for (;;) {
        int32_t length = recv_(buffer, static_cast<int32_t>(sizeof buffer));
        if (length <= 0) return;
        std::span<const uint8_t> record(buffer, static_cast<size_t>(length));
        auto header = ReadGameplayRecordHeader(record);
        // The payload starts after the 8-byte header. A short record is no danger here, as the
        // readers then give nothing and it counts as foreign.
        auto from = ReadLittleEndian32(record, 8);
        auto sequence = ReadLittleEndian32(record, 12);
        // A probe is exactly 8 header bytes and two 4-byte integers. The port's range is checked
        // before the cast, which would turn 70000 into 4464.
        if (length == 16 && header && header->kind == Kind() && from && *from <= 0xFFFF && sequence)
            received_.push_back({static_cast<uint16_t>(*from), *sequence});
        else
            ++foreign_;
    }
}

void NetProbe::Report(nlohmann::json& document, const DocumentMembers& wanted) const {
    if (!wanted.Wants("probe")) return;
    auto& probe = document["probe"];
    probe["port"] = self_;
    probe["sent"] = sent_;
    probe["foreign"] = foreign_;
    // Set to an array explicitly, so that a run that received no probes reports an empty list
    // rather than null.
    auto& list = probe["received"] = nlohmann::json::array();
    for (const auto& r : received_) list.push_back({{"from", r.from}, {"sequence", r.sequence}});
}

}  // namespace gchost
