#pragma once
// The link test of gamecore-host (--net-probe): instead of running the engine object, each
// frame sends one probe record to the peers and fetches every waiting record, both through
// the engine functions the module itself calls (SendGameplayMessage, RecvGameplayMessage,
// resolved by name). The probes received are reported, so that a test can check that
// records reach every other host, in order, and never the sender.
//
// Probe record: port = the gameplay port, kind = Hash32("gamecore-host.NetProbe"),
// payload = UInt32 sender's listen port, UInt32 frame number (16 bytes in all).

#include <cstdint>
#include <vector>

#include "runtime/HostApp.h"

namespace gchost {

class NetProbe final : public FrameDriver {
public:
    struct Received {
        uint16_t from;
        uint32_t sequence;
    };

    static uint32_t Kind();

    void Begin(HostContext& context) override;
    void Frame(HostContext& context, int64_t frame, double step) override;
    void End(HostContext& context) override;
    void Report(nlohmann::json& document, const DocumentMembers& wanted) const override;

    [[nodiscard]] const std::vector<Received>& Probes() const { return received_; }

private:
    using SendFn = void (*)(const uint8_t*, int32_t);
    using RecvFn = int32_t (*)(uint8_t*, int32_t);

    void Drain();

    SendFn send_ = nullptr;
    RecvFn recv_ = nullptr;
    uint16_t self_ = 0;
    uint64_t sent_ = 0;
    uint64_t foreign_ = 0;  // records that are not probes
    std::vector<Received> received_;
};

}  // namespace gchost
