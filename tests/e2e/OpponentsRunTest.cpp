// Drivers joining and leaving a gamecore-host run through the module's opponent registry,
// and two linked hosts: records about a player simulated on the receiving machine never
// act for it.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "e2e/Process.h"

namespace gamecore::e2e {
namespace {

const std::string kModule = GAMECORE_MODULE_PATH;

TEST(OpponentsRun, DriversJoinAndLeaveFromTheScenarioScript) {
    ProcessResult run = RunHost({"--module", kModule, "--scenario", std::string(GAMECORE_SOURCE_DIR) + "/scenarios/opponents.json",
                                 "--frames", "12", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto document = nlohmann::json::parse(run.out);
    std::vector<std::string> roster;
    for (const auto& notice : document["opponents"])
        roster.push_back(notice["event"].get<std::string>() + " " + notice["kind"].get<std::string>() + " " + notice["name"].get<std::string>());
    EXPECT_EQ(roster, (std::vector<std::string>{"joined localHuman Player", "joined remoteHuman Rival", "joined ai Razor",
                                                "joined remoteHuman Drifter", "left remoteHuman Rival"}));
    EXPECT_EQ(document["opponents"][0]["personaId"], 4294967301LL);
    EXPECT_EQ(document["script"]["actionsRun"], 6);
}

// The receiver's local player is persona 7, its other player persona 8; the sender reports
// both busted, one record a frame. Each record about 7 is dropped on arrival with one line.
TEST(OpponentsRun, ARecordAboutALocalPlayerFromAnotherMachineIsDropped) {
    const std::vector<uint16_t> ports = FreePorts(2);
    std::string script = R"({ "script": [)";
    for (int frame = 40; frame <= 110; frame += 10)
        script += std::string(frame > 40 ? "," : "") + R"({ "frame": )" + std::to_string(frame) +
                  R"(, "synchronize": "GameCore.Messages.OnPursuitBusted", "persona": )" + (frame % 20 == 0 ? "7" : "8") + "}";
    script += "] }";
    const std::string sender = TempFile("busted_sender.json", script);
    const std::string receiver = TempFile("busted_receiver.json", R"({ "script": [
        { "frame": 0, "join": "localHuman", "personaId": 7, "name": "Me" },
        { "frame": 0, "join": "remoteHuman", "personaId": 8, "name": "Other" } ] })");
    std::vector<std::unique_ptr<Process>> hosts;
    for (size_t i = 0; i < 2; ++i)
        hosts.push_back(std::make_unique<Process>(std::vector<std::string>{
            GAMECORE_HOST_PATH, "--module", kModule, "--scenario", i == 0 ? sender : receiver, "--json",
            "--journal", "--realtime", "--frames", "150", "--step", "0.01", "--listen", std::to_string(ports[i]), "--peer",
            std::to_string(ports[1 - i])}));
    std::vector<nlohmann::json> documents;
    for (auto& host : hosts) {
        ProcessResult run = host->Wait();
        ASSERT_EQ(run.exitCode, 0) << run.err;
        documents.push_back(nlohmann::json::parse(run.out));
    }
    size_t fetched = 0;
    for (const auto& call : documents[1]["journal"])
        if (call["name"].get<std::string>().find("RecvGameplayMessage") != std::string::npos && call["result"] != "0") ++fetched;
    size_t droppedAbout7 = 0;
    for (const auto& line : documents[1]["console"]) {
        const std::string text = line.get<std::string>();
        if (text.find("dropped") == std::string::npos) continue;
        EXPECT_NE(text.find(": a GameCore.Messages.OnPursuitBusted about persona 7, who plays on this machine"), std::string::npos) << text;
        ++droppedAbout7;
    }
    // Records sent before the receiver listened are lost; of those that arrive, the ones
    // about persona 7 (every other record) are the dropped ones.
    EXPECT_GE(fetched, 4u);
    EXPECT_GE(droppedAbout7, 2u);
    EXPECT_LT(droppedAbout7, fetched) << "records about the other player are kept";
}

}  // namespace
}  // namespace gamecore::e2e
