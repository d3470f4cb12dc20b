#include "server/GameServerDriver.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "world/World.h"

namespace gchost {

namespace {

class GameServerDriver final : public FrameDriver {
public:
    void Frame(HostContext&, int64_t frame, double) override { TheWorld().server.Frame(frame); }

    void End(HostContext& context) override {
        if (context.options.json) return;
        for (const PacketResponse& response : TheWorld().packets.responses) {
            context.out << "Packet handed over to " << response.callbackClass << ":\n";
            context.out << (response.packet ? ToText(*response.packet) : std::string("  (none)\n"));
        }
        for (const ServerDocument& document : TheWorld().server.sent)
            context.out << "Server sent " << document.root << " for session " << document.eventSessionId << " at frame "
                        << document.frame << ":\n  " << document.xml << "\n";
    }

    void Report(nlohmann::json& document) const override {
        auto& packets = document["packets"] = nlohmann::json::array();
        for (const PacketResponse& response : TheWorld().packets.responses)
            packets.push_back({{"callback", response.callbackClass},
                               {"packet", response.packet ? ToJson(*response.packet) : nlohmann::json()}});
        auto& server = document["server"] = nlohmann::json::array();
        for (const ServerDocument& sent : TheWorld().server.sent)
            server.push_back({{"root", sent.root}, {"eventSessionId", sent.eventSessionId}, {"frame", sent.frame}, {"xml", sent.xml}});
    }
};

}  // namespace

std::unique_ptr<FrameDriver> MakeGameServerDriver() { return std::make_unique<GameServerDriver>(); }

}  // namespace gchost
