// A linked pair in which one host goes mid-race, killed, stopped by a signal or at the end of
// fewer frames: the survivor marks that machine's player disconnected, as an engine does when
// a player's connection drops, and its own race goes on to its results, its verdict and the
// end of the run, with an account of the peer it lost; the host that went, if it is still
// there, hears that it was given up and ends without waiting for the survivor. A host started
// again mid-race cannot join; a host whose output is closed stops as on a signal. Two hosts that
// run one player refuse each other; a start without word from a peer says what came instead.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "e2e/Process.h"
#include "e2e/RunDocument.h"
#include "runtime/Runtime.h"
#include "world/World.h"

namespace gamecore::e2e {
namespace {

const std::string kModule = GAMECORE_MODULE_PATH;

struct LeavingCase {
    const char* name;
    int signal;             // how the rival's host goes (0: it runs 400 frames, mid-race)
    int rivalExit;          // its exit code (-1: ended by the signal)
    const char* why;        // what the survivor says of it
    const char* reason;     // and its account
    const char* rivalSays;  // what the rival says of the survivor, when it lives on (nullptr: nothing)
    const char* rivalAccount;  // and its account
    const char* rivalFails = nullptr;  // why its run failed, when it did
};

void Leave(const LeavingCase& c);

/// A host of the linked sprint: the survivor plays sprint.json (Player), the rival
/// sprint_rival.json (Rival), each at 60 frames a second.
std::unique_ptr<Process> SprintHost(const char* scenario, uint16_t listen, uint16_t peer, std::vector<std::string> options) {
    std::vector<std::string> arguments = {GAMECORE_HOST_PATH, "--module", kModule, "--scenario",
                                          std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + scenario,
                                          "--step", "0.0166667", "--listen", std::to_string(listen), "--peer", std::to_string(peer)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return std::make_unique<Process>(arguments);
}

/// Waits until the text is in what `read` answers, as long as it takes a busy machine.
template <typename Read>
void AwaitText(const std::string& text, Read read) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (read().find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

/// Waits until the rival, running in real time with its trace on stdout, is racing.
void AwaitRace(const Process& rival) {
    AwaitText("Rival is transitioning from countdown to running", [&] { return rival.ReadOut(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

/// The text with "{rival}" and "{survivor}" replaced by their ports.
std::string WithPorts(std::string text, const std::vector<uint16_t>& ports) {
    for (const auto& [name, port] : {std::pair<std::string, uint16_t>{"{survivor}", ports[0]}, {"{rival}", ports[1]}})
        for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), std::to_string(port));
    return text;
}

// Killed, the rival makes no more progress and is lost after the peer timeout; stopped by a
// signal (SIGINT, or SIGHUP as when its terminal is closed) or at the end of its frames, it says
// it is done before its player's race has ended, and why, and is lost at once just the same,
// the survivor saying what its 'D' said. Stopped (SIGSTOP) until the survivor has ended, and
// then resumed, it hears that the survivor gave it up while their race was under way: it loses
// the survivor's player, and fails at once naming the survivor and its frame, since whatever it
// plays of that race from then on is its own alone (the survivor has ranked and paid without
// it). At the end of its frames it hears so too, and ends at once, saying that it left first.
TEST(LostPeerRun, ThePeerThatGoesMidRaceIsDisconnectedAndTheSurvivorsRaceEndsWithResultsAndAVerdict) {
    const LeavingCase cases[] = {
        {"killed", SIGKILL, -1, "no progress from 127.0.0.1:{rival} for 1 s", "silent", nullptr, nullptr},
        {"SIGINT", SIGINT, 130, "127.0.0.1:{rival} left before its player's event ended (it was stopped)", "left", nullptr, nullptr},
        {"SIGHUP (its terminal closed)", SIGHUP, 129, "127.0.0.1:{rival} left before its player's event ended (it was stopped)", "left", nullptr,
         nullptr},
        {"400 frames", 0, 0, "127.0.0.1:{rival} left before its player's event ended (it ran its frames)", "left",
         "gamecore-host: peer link: this host left after frame 400, before 127.0.0.1:{survivor} was done; it plays on without this host\n",
         "\nLeft: this host, after frame 400 (6.667 s), before 127.0.0.1:{survivor} was done; it plays on without this host\n"},
        {"SIGSTOP until the survivor has ended", SIGSTOP, 1, "no progress from 127.0.0.1:{rival} for 1 s", "silent",
         "gamecore-host: peer link: 127.0.0.1:{survivor} gave this host up after its frame ", "), gave this host up: Player disconnected\n",
         ", while the event events.sprint (0xda25ae8e) under session 900, which it raced with this host, was under way here: what this host "
         "plays of it from then on, and its verdict, are its own alone\n"},
    };
    for (const LeavingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Leave(c);
    }
}

void Leave(const LeavingCase& c) {
    const std::vector<uint16_t> ports = FreePorts(2);
    // The rival runs in real time (and prints its trace as it goes), so that it can be stopped
    // once its race is under way; the survivor keeps pace with it until then. The rival waits
    // 5 s for a survivor that makes no progress: what it says of the survivor is none of that.
    auto survivor = SprintHost("sprint.json", ports[0], ports[1], {"--json", "--frames", "1200", "--peer-timeout", "1"});
    auto rival = SprintHost("sprint_rival.json", ports[1], ports[0],
                            {"--realtime", "--frames", c.signal == 0 ? "400" : "1200", "--peer-timeout", "5"});
    ProcessResult run;
    if (c.signal != 0) {
        AwaitRace(*rival);
        rival->Signal(c.signal);
    }
    if (c.signal == SIGSTOP) {
        run = survivor->Wait();
        rival->Signal(SIGCONT);
        AwaitText(WithPorts(c.rivalSays, ports), [&] { return rival->ReadErr(); });
    }
    const ProcessResult gone = rival->Wait();
    EXPECT_EQ(gone.exitCode, c.rivalExit) << gone.err;
    if (c.rivalFails != nullptr) {
        const size_t named = gone.err.find("gamecore-host: peer link: " + WithPorts("127.0.0.1:{survivor} gave this host up after its frame ", ports));
        ASSERT_NE(named, std::string::npos) << gone.err;
        EXPECT_NE(gone.err.find(c.rivalFails, named), std::string::npos) << gone.err;
    }
    if (c.rivalSays != nullptr) {
        EXPECT_NE(gone.err.find(WithPorts(c.rivalSays, ports)), std::string::npos) << gone.err;
        EXPECT_NE(gone.out.find(WithPorts(c.rivalAccount, ports)), std::string::npos) << gone.out.substr(gone.out.size() - std::min<size_t>(gone.out.size(), 2000));
    } else {
        EXPECT_EQ(gone.err.find("peer link"), std::string::npos) << gone.err;
    }
    if (c.signal != SIGSTOP) run = survivor->Wait();

    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("gamecore-host: peer link: " + WithPorts(c.why, ports) + ": lost after frame "), std::string::npos) << run.err;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    EXPECT_EQ(document["frames"], 1200) << "every frame run";
    const nlohmann::json& account = document["account"];
    EXPECT_EQ(account["gameflowStates"], nlohmann::json({"initial", "safehouse", "freeroam", "event", "freeroam"}));

    // The survivor's own player crossed the finish; the lost player did not finish.
    const nlohmann::json& entrants = account["results"]["entrants"];
    ASSERT_EQ(entrants.size(), 4u);
    EXPECT_EQ(entrants[0]["name"], "Player");
    EXPECT_EQ(entrants[0]["rank"], 1);
    EXPECT_EQ(entrants[0]["finishReason"], "kReason_CrossedFinish");
    EXPECT_EQ(entrants[3]["name"], "Rival");
    EXPECT_EQ(entrants[3]["finishReason"], "kReason_Disconnected");
    ASSERT_EQ(account["verdicts"].size(), 1u);
    EXPECT_EQ(account["verdicts"][0]["delivered"], true);
    EXPECT_EQ(account["verdicts"][0]["entrants"][0]["name"], "Player");
    EXPECT_EQ(account["verdicts"][0]["entrants"][0]["finishReason"], "kReason_CrossedFinish");

    // Which peer was lost, when, and whose player it took.
    ASSERT_EQ(account["lostPeers"].size(), 1u);
    const nlohmann::json& lost = account["lostPeers"][0];
    EXPECT_EQ(lost["port"], ports[1]);
    EXPECT_EQ(lost["players"], nlohmann::json({"Rival"}));
    EXPECT_EQ(lost.value("reason", ""), c.reason);
    EXPECT_GT(lost["afterFrame"].get<int64_t>(), 0);
    EXPECT_LT(lost["afterFrame"].get<int64_t>(), 1200);
    EXPECT_EQ(document["net"]["link"]["peers"][0]["lost"], true);
    const nlohmann::json& roster = document["opponents"];
    EXPECT_TRUE(std::any_of(roster.begin(), roster.end(), [](const nlohmann::json& notice) {
        return notice["event"] == "left" && notice["name"] == "Rival";
    })) << roster;
    // The drivers ended: the engine object was cleaned up and the game flow's instance completed.
    EXPECT_EQ(ConsoleWith(document, "Workflow Instance Completed").size(), 1u);
    EXPECT_TRUE(ConsoleWith(document, "Faulted").empty());
}

// The rival's host killed mid-race and started again on its port: the survivor loses the
// rival it raced with at once (not after its peer timeout), its player disconnected, and the
// new run hears plainly that it cannot join a race under way.
TEST(LostPeerRun, AHostStartedAgainMidRaceEndsItsEarlierRunAndCannotJoin) {
    const std::vector<uint16_t> ports = FreePorts(2);
    auto survivor = SprintHost("sprint.json", ports[0], ports[1], {"--json", "--frames", "1200", "--peer-timeout", "20"});
    auto rival = SprintHost("sprint_rival.json", ports[1], ports[0], {"--realtime", "--frames", "1200"});
    AwaitRace(*rival);
    rival->Kill();
    const ProcessResult again = SprintHost("sprint_rival.json", ports[1], ports[0], {"--json", "--start-timeout", "10"})->Wait();
    EXPECT_EQ(again.exitCode, 1) << again.err;
    EXPECT_NE(again.err.find(WithPorts("gamecore-host: peer link: 127.0.0.1:{survivor} is in a run under way", ports)), std::string::npos)
        << again.err;
    EXPECT_NE(again.err.find("a host cannot join a linked run once it has begun"), std::string::npos) << again.err;

    const ProcessResult run = survivor->Wait();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(WithPorts("gamecore-host: peer link: 127.0.0.1:{rival} started a new run: lost after frame ", ports)),
              std::string::npos)
        << run.err;
    const nlohmann::json account = nlohmann::json::parse(run.out)["account"];
    ASSERT_EQ(account["lostPeers"].size(), 1u);
    EXPECT_EQ(account["lostPeers"][0].value("reason", ""), "restarted");
    EXPECT_EQ(account["lostPeers"][0]["players"], nlohmann::json({"Rival"}));
    EXPECT_EQ(account["results"]["entrants"][3]["finishReason"], "kReason_Disconnected");
}

// One scenario started on both machines: each host's local player is the other's too. Both
// refuse the other at the start, naming the player, rather than run one player twice.
TEST(PeerRefused, TwoHostsOfOnePlayerRefuseEachOther) {
    const std::vector<uint16_t> ports = FreePorts(2);
    const std::string sprint = std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json";
    std::vector<std::unique_ptr<Process>> hosts;
    for (size_t i = 0; i < 2; ++i)
        hosts.push_back(std::make_unique<Process>(std::vector<std::string>{GAMECORE_HOST_PATH, "--module", kModule, "--scenario", sprint,
                                                                           "--json", "--listen", std::to_string(ports[i]), "--peer",
                                                                           std::to_string(ports[1 - i])}));
    for (size_t i = 0; i < 2; ++i) {
        const ProcessResult run = hosts[i]->Wait();
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("gamecore-host: peer link: 127.0.0.1:" + std::to_string(ports[1 - i]) +
                               " plays this machine's own player (Player, persona "),
                  std::string::npos)
            << run.err;
        const nlohmann::json document = nlohmann::json::parse(run.out);
        EXPECT_EQ(document["frames"], 0);
        EXPECT_EQ(document["account"]["endedBy"], "failure");
    }
}

/// Sends the datagrams to 127.0.0.1:`to` from `from`'s port every 20 ms while it lives, as a
/// host of another build (or a faulty one) that announces itself over and over.
class Announcer {
public:
    Announcer(uint16_t from, uint16_t to, std::vector<std::vector<uint8_t>> datagrams) : datagrams_(std::move(datagrams)) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(from);
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        address.sin_port = htons(to);
        thread_ = std::thread([this, address] {
            while (!stop_) {
                for (const std::vector<uint8_t>& datagram : datagrams_)
                    ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~Announcer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    [[nodiscard]] bool Bound() const { return bound_; }

private:
    std::vector<std::vector<uint8_t>> datagrams_;
    int fd_ = -1;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

/// Little-endian words after a tag: a datagram as the link's layouts write them.
std::vector<uint8_t> Words(char tag, std::initializer_list<int64_t> words) {
    std::vector<uint8_t> datagram{static_cast<uint8_t>(tag)};
    for (int64_t word : words)
        for (int i = 0; i < 8; ++i) datagram.push_back(static_cast<uint8_t>(static_cast<uint64_t>(word) >> (8 * i)));
    return datagram;
}

// A host of an earlier build on the peer's port, announcing its start over and over: an 'F' of
// 17 bytes (the frame -1 and a persona), or of the layout just before this one (81 bytes: the
// frame, its run, the counts, no event, no players, a persona; a layout without a layout
// number). The host hears nothing else from its peer, and within a few seconds fails its start
// naming the cause, without running a frame of its race.
TEST(PeerLayout, AHostHearingOnlyAnotherLayoutFailsItsStartNamingIt) {
    const struct {
        const char* name;
        std::vector<uint8_t> start;
    } cases[] = {
        {"17 bytes", Words('F', {-1, 4294967302})},
        {"the layout before this one", Words('F', {-1, 0x5EED, 0x5EED, 0, 0, 0, 0, 0, 0, 4294967302})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint16_t> ports = FreePorts(2);
        Announcer earlier(ports[1], ports[0], {c.start});
        ASSERT_TRUE(earlier.Bound());
        const auto began = std::chrono::steady_clock::now();
        const ProcessResult run = SprintHost("sprint.json", ports[0], ports[1], {"--json", "--frames", "120", "--peer-timeout", "2"})->Wait();
        const auto took = std::chrono::steady_clock::now() - began;
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("gamecore-host: peer link: 127.0.0.1:" + std::to_string(ports[1]) + " speaks another datagram layout"),
                  std::string::npos)
            << run.err;
        EXPECT_LT(took, std::chrono::seconds(15));
        const nlohmann::json document = nlohmann::json::parse(run.out);
        EXPECT_EQ(document["frames"], 0) << "no race run";
        EXPECT_GT(document["net"]["link"].value("droppedOtherLayout", uint64_t{0}), 0u);
    }
}

// What came from a peer's port that no host of this build would send is said when the start
// ends without word from it: malformed announcements ('F's of 2 bytes), or another layout's
// when the start ends before they make a host of another build (--start-timeout 1).
TEST(PeerLayout, AStartWithoutWordFromAPeerSaysWhatCameFromItsPort) {
    const struct {
        const char* name;
        std::vector<uint8_t> datagram;
        const char* came;
    } cases[] = {
        {"malformed", {'F', 1}, " malformed datagrams came from its port"},
        {"another layout's", Words('F', {-1, 4294967302}), " announcements of another datagram layout (a host of another build?) came from its port"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint16_t> ports = FreePorts(2);
        Announcer faulty(ports[1], ports[0], {c.datagram});
        ASSERT_TRUE(faulty.Bound());
        const ProcessResult run = SprintHost("sprint.json", ports[0], ports[1], {"--json", "--start-timeout", "1"})->Wait();
        EXPECT_EQ(run.exitCode, 1) << run.err;
        const std::string line = "gamecore-host: peer link: no word from 127.0.0.1:" + std::to_string(ports[1]) + " within 1 s of this host's start: only ";
        const size_t at = run.err.find(line);
        ASSERT_NE(at, std::string::npos) << run.err;
        const std::string count = run.err.substr(at + line.size(), run.err.find(c.came, at) - at - line.size());
        EXPECT_FALSE(count.empty()) << run.err;
        EXPECT_EQ(count.find_first_not_of("0123456789"), std::string::npos) << "a count, then what came\n" << run.err;
    }
}

/// A host of the linked sprint whose standard output is a pipe the test reads, and closes.
class PipedHost {
public:
    PipedHost(const char* scenario, uint16_t listen, uint16_t peer) {
        int pipe[2];
        if (::pipe(pipe) != 0) return;
        read_ = pipe[0];
        errPath_ = ::testing::TempDir() + "gamecore_e2e_" + std::to_string(::getpid()) + "_piped.err";
        std::vector<std::string> arguments = {GAMECORE_HOST_PATH, "--module", kModule, "--scenario",
                                              std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + scenario, "--step", "0.0166667", "--realtime",
                                              "--listen", std::to_string(listen), "--peer", std::to_string(peer)};
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipe[0]);
        posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
    }
    ~PipedHost() {
        CloseOutput();
        if (pid_ > 0) Wait();
        std::remove(errPath_.c_str());
    }
    /// Reads its output until the text has come (or it ends).
    bool ReadUntil(const std::string& text) {
        std::string read;
        char buffer[4096];
        for (ssize_t n; read.find(text) == std::string::npos && (n = ::read(read_, buffer, sizeof buffer)) > 0;) read.append(buffer, static_cast<size_t>(n));
        return read.find(text) != std::string::npos;
    }
    /// Ends the pipe's reader: its next write finds no one.
    void CloseOutput() {
        if (read_ >= 0) ::close(read_);
        read_ = -1;
    }
    ProcessResult Wait() {
        ProcessResult result;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        std::ifstream file(errPath_);
        result.err.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return result;
    }

private:
    pid_t pid_ = -1;
    int read_ = -1;
    std::string errPath_;
};

// The rival's host writes its trace to a pipe whose reader ends mid-race (as `| head` does): its
// next line meets SIGPIPE, which stops it as SIGTERM would, after the frame in progress, saying
// it is done; the survivor loses it at once as one that left, not after its peer timeout.
TEST(LostPeerRun, AHostWhoseOutputIsClosedStopsAndSaysSo) {
    const std::vector<uint16_t> ports = FreePorts(2);
    auto survivor = SprintHost("sprint.json", ports[0], ports[1], {"--json", "--frames", "1200", "--peer-timeout", "20"});
    PipedHost rival("sprint_rival.json", ports[1], ports[0]);
    ASSERT_TRUE(rival.ReadUntil("Rival is transitioning from countdown to running"));
    const auto closed = std::chrono::steady_clock::now();
    rival.CloseOutput();
    const ProcessResult gone = rival.Wait();
    EXPECT_EQ(gone.exitCode, 128 + SIGPIPE) << gone.err;
    EXPECT_NE(gone.err.find("gamecore-host: stopped by SIGPIPE after "), std::string::npos) << gone.err;
    const ProcessResult run = survivor->Wait();
    EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(15)) << "not after the peer timeout";
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(WithPorts("gamecore-host: peer link: 127.0.0.1:{rival} left before its player's event ended (it was stopped): lost after "
                                     "frame ",
                                     ports)),
              std::string::npos)
        << run.err;
    const nlohmann::json account = nlohmann::json::parse(run.out)["account"];
    ASSERT_EQ(account["lostPeers"].size(), 1u);
    EXPECT_EQ(account["lostPeers"][0].value("reason", ""), "left");
}

// A port that sends each datagram back to where it came from: the host hears its own run from
// its peer's port, and fails its start at once naming that, rather than wait out its start.
TEST(PeerLayout, AHostWhosePeersPortSendsItsDatagramsBackFailsItsStartNamingThat) {
    const std::vector<uint16_t> ports = FreePorts(2);
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(ports[1]);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    timeval wait{0, 20000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        uint8_t buffer[2048];
        while (!stop) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n > 0) ::sendto(fd, buffer, static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr*>(&from), length);
        }
    });
    const auto began = std::chrono::steady_clock::now();
    const ProcessResult run = SprintHost("sprint.json", ports[0], ports[1], {"--json", "--frames", "120", "--start-timeout", "20"})->Wait();
    const auto took = std::chrono::steady_clock::now() - began;
    stop = true;
    echo.join();
    ::close(fd);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("gamecore-host: peer link: 127.0.0.1:" + std::to_string(ports[1]) + " sends this host's own datagrams back"),
              std::string::npos)
        << run.err;
    EXPECT_LT(took, std::chrono::seconds(15)) << "failed at once, not after the start's patience";
    EXPECT_EQ(nlohmann::json::parse(run.out)["frames"], 0) << "no race run";
}

// The shipped sprint and circuit both run under session 900: a circuit's host linked with a
// sprint rival's plays another event under the same session. Each host hears which event the
// other plays, and both fail, naming the peer and both events, rather than rank one event's
// players by the other's times.
TEST(LinkedEvents, APairPlayingDifferentEventsUnderOneSessionFailsNamingThePeerAndBothEvents) {
    const std::vector<uint16_t> ports = FreePorts(2);
    auto circuit = SprintHost("circuit.json", ports[0], ports[1], {"--json", "--frames", "600"});
    auto sprint = SprintHost("sprint_rival.json", ports[1], ports[0], {"--json", "--frames", "600"});
    const ProcessResult runs[] = {circuit->Wait(), sprint->Wait()};
    const char* events[] = {"events.circuit", "events.sprint"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(events[i]);
        EXPECT_EQ(runs[i].exitCode, 1) << runs[i].err;
        // The peer's event by its key (this host's scenario does not name it), this host's by
        // its name and key.
        const std::string said = "gamecore-host: peer link: 127.0.0.1:" + std::to_string(ports[1 - i]) + " plays event " +
                                 gchost::HexKey(gchost::Hash32(events[1 - i])) + " under session 900, this host " + events[i] + " (" +
                                 gchost::HexKey(gchost::Hash32(events[i])) + ")";
        EXPECT_NE(runs[i].err.find(said), std::string::npos) << runs[i].err;
        const nlohmann::json document = nlohmann::json::parse(runs[i].out);
        EXPECT_LT(document["frames"].get<int64_t>(), 100) << "ended before the race";
        EXPECT_TRUE(document["account"].value("verdicts", nlohmann::json::array()).empty());
    }
}

// The rival's host reads its scenario from a FIFO (its port bound, nothing announced yet) and
// is stopped by SIGINT, as by Ctrl-C: it says it is done before any frame was shared. Its
// run is gone, not ready: the player's host does not race alone, but waits for a new run on
// that port; the rival started again a moment later joins, and both verdicts name both
// players. When no new run comes, the player's start fails naming the rival.
TEST(LostPeerRun, ARivalStoppedWhileItLoadsIsGoneAndARunStartedAgainJoins) {
    for (const bool startedAgain : {true, false}) {
        SCOPED_TRACE(startedAgain ? "started again" : "not started again");
        const std::vector<uint16_t> ports = FreePorts(2);
        const std::string fifo = ::testing::TempDir() + "gamecore_e2e_" + std::to_string(::getpid()) + "_rival_fifo.json";
        std::remove(fifo.c_str());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        auto player = SprintHost("sprint.json", ports[0], ports[1], {"--json", "--start-timeout", startedAgain ? "30" : "3"});
        Process loading({GAMECORE_HOST_PATH, "--module", kModule, "--scenario", fifo, "--listen", std::to_string(ports[1]), "--peer",
                         std::to_string(ports[0])});
        AwaitText("waiting for 127.0.0.1:" + std::to_string(ports[1]), [&] { return player->ReadErr(); });
        loading.Signal(SIGINT);
        EXPECT_EQ(loading.Wait().exitCode, 130);
        std::remove(fifo.c_str());
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ProcessResult rival;
        if (startedAgain) rival = SprintHost("sprint_rival.json", ports[1], ports[0], {"--json"})->Wait();
        const ProcessResult run = player->Wait();
        if (!startedAgain) {
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_NE(run.err.find("gamecore-host: peer link: 127.0.0.1:" + std::to_string(ports[1]) +
                                   " was done before any frame was shared"),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(nlohmann::json::parse(run.out)["frames"], 0) << "no race run alone";
            continue;
        }
        for (const ProcessResult* side : {&run, const_cast<const ProcessResult*>(&rival)}) {
            ASSERT_EQ(side->exitCode, 0) << side->err;
            const nlohmann::json account = nlohmann::json::parse(side->out)["account"];
            EXPECT_TRUE(account["lostPeers"].empty()) << account["lostPeers"];
            ASSERT_EQ(account["verdicts"].size(), 1u);
            std::vector<std::string> named;
            for (const nlohmann::json& entrant : account["verdicts"][0]["entrants"]) named.push_back(entrant["name"]);
            EXPECT_EQ(named, (std::vector<std::string>{"Player", "Rival"}));
        }
    }
}

/// The shipped rival's scenario, changed.
std::string Rival(const std::string& name, const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json scenario = nlohmann::json::parse(std::ifstream(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint_rival.json"));
    change(scenario);
    return TempFile(name, scenario.dump());
}

// A linked run ends with exit 0 only when each verdict its own event waited for came and names
// every linked peer's player the event had; else it fails naming the peer, the session and what
// is missing. A rival under another session is a mismatch, named as such on both sides.
TEST(LinkedEvents, ARunWhoseVerdictLacksALinkedPlayerFailsNamingWhatIsMissing) {
    auto enterEvent = [](nlohmann::json& scenario) -> nlohmann::json& {
        for (nlohmann::json& action : scenario["script"])
            if (action.contains("eventSessionId")) return action;
        throw std::runtime_error("no enter-event message");
    };
    const struct {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        int playerExit;
        const char* playerSays;  // nullptr: nothing of the link
        int rivalExit;
        const char* rivalSays;
    } cases[] = {
        {"the rival under session 901", [&](nlohmann::json& s) { enterEvent(s)["eventSessionId"] = 901; }, 1,
         "gamecore-host: peer link: 127.0.0.1:{rival} plays event events.sprint (0x{sprint}) under session 901, this host plays no event under that session",
         1, "gamecore-host: peer link: 127.0.0.1:{survivor} plays event events.sprint (0x{sprint}) under session 900, this host plays no event under that session"},
        {"the rival's entrant for the player under another persona",
         [](nlohmann::json& s) {
             for (nlohmann::json& entrant : s["entrants"])
                 if (entrant["personaId"] == 4294967301) entrant["personaId"] = 4294967399;
         },
         1, "gamecore-host: peer link: 127.0.0.1:{rival} plays event events.sprint (0x{sprint}) under session 900 with other players: ", 1,
         "gamecore-host: peer link: 127.0.0.1:{survivor} plays event events.sprint (0x{sprint}) under session 900 with other players: "},
        {"the rival never enters its event",
         [&](nlohmann::json& s) {
             nlohmann::json& script = s["script"];
             script.erase(std::find(script.begin(), script.end(), enterEvent(s)));
         },
         1, "session 900", -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint16_t> ports = FreePorts(2);
        auto player = SprintHost("sprint.json", ports[0], ports[1], {"--json"});
        std::vector<std::string> arguments = {GAMECORE_HOST_PATH, "--module", kModule, "--scenario", Rival("changed_rival.json", c.change),
                                              "--json", "--step", "0.0166667", "--listen", std::to_string(ports[1]), "--peer", std::to_string(ports[0])};
        Process rivalHost(arguments);
        const ProcessResult rival = rivalHost.Wait();
        const ProcessResult run = player->Wait();
        auto said = [&](const char* text) {
            std::string with = WithPorts(text, ports);
            const size_t key = with.find("0x{sprint}");
            if (key != std::string::npos) with.replace(key, 10, gchost::HexKey(gchost::Hash32("events.sprint")));
            return with;
        };
        EXPECT_EQ(run.exitCode, c.playerExit) << run.err;
        if (c.playerSays != nullptr) {
            EXPECT_NE(run.err.find(said(c.playerSays)), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("127.0.0.1:" + std::to_string(ports[1])), std::string::npos) << run.err;
        }
        if (c.rivalExit >= 0) {
            EXPECT_EQ(rival.exitCode, c.rivalExit) << rival.err;
        }
        if (c.rivalSays != nullptr) {
            EXPECT_NE(rival.err.find(said(c.rivalSays)), std::string::npos) << rival.err;
        }
    }
}

/// Stands between two hosts as their network: each host's peer is a socket of the cut that
/// stands for the other host. While `cut`, it drops everything both ways; and whatever `lose`
/// answers true for (whether the datagram goes to B, its tag).
class Cut {
public:
    using Lose = std::function<bool(bool towardB, uint8_t tag)>;
    Cut(uint16_t portA, uint16_t portB, Lose lose = nullptr) : portA_(portA), portB_(portB), lose_(std::move(lose)) {
        for (Socket& socket : sockets_) {
            socket.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(socket.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            socklen_t length = sizeof address;
            ::getsockname(socket.fd, reinterpret_cast<sockaddr*>(&address), &length);
            socket.port = ntohs(address.sin_port);
        }
        thread_ = std::thread([this] {
            std::vector<uint8_t> datagram(65536);
            while (!stop_) {
                for (int to = 0; to < 2; ++to) {  // 0: what A sent to B's stand-in goes to B from A's; 1: the other way
                    const Socket& in = sockets_[to == 0 ? 1 : 0];
                    const Socket& out = sockets_[to == 0 ? 0 : 1];
                    for (ssize_t n; (n = ::recv(in.fd, datagram.data(), datagram.size(), 0)) >= 0;) {
                        if (cut || (lose_ && n > 0 && lose_(to == 0, datagram[0]))) continue;
                        sockaddr_in address{};
                        address.sin_family = AF_INET;
                        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                        address.sin_port = htons(to == 0 ? portB_ : portA_);
                        ::sendto(out.fd, datagram.data(), static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~Cut() {
        stop_ = true;
        thread_.join();
        for (const Socket& socket : sockets_) ::close(socket.fd);
    }
    /// The port host A (B) takes for its peer.
    [[nodiscard]] uint16_t ForA() const { return sockets_[1].port; }
    [[nodiscard]] uint16_t ForB() const { return sockets_[0].port; }

    std::atomic<bool> cut{false};

private:
    struct Socket {
        int fd = -1;
        uint16_t port = 0;
    };
    Socket sockets_[2];  // [0] stands for A (B's peer), [1] for B (A's peer)
    uint16_t portA_, portB_;
    Lose lose_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The link cut both ways mid-race for longer than either host's patience, then whole again:
// each host loses the other as silent, and neither heard then that the other gave it up. Once
// the link is whole, each still tells the other so, and a host that hears it while the race they
// raced together is under way fails naming the peer: the two never both end 0, each holding a
// verdict of its own.
TEST(LostPeerRun, HostsThatLostEachOtherInACutNeverBothEndWithAVerdictOfTheirOwn) {
    const std::vector<uint16_t> ports = FreePorts(2);
    Cut cut(ports[0], ports[1]);
    auto player = SprintHost("sprint.json", ports[0], cut.ForA(), {"--realtime", "--frames", "1200", "--peer-timeout", "1"});
    auto rival = SprintHost("sprint_rival.json", ports[1], cut.ForB(), {"--realtime", "--frames", "1200", "--peer-timeout", "1"});
    AwaitRace(*rival);
    cut.cut = true;
    for (const Process* host : {player.get(), rival.get()}) AwaitText("gamecore-host: peer link: no progress from ", [&] { return host->ReadErr(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    cut.cut = false;
    const ProcessResult ran[] = {player->Wait(), rival->Wait()};
    EXPECT_FALSE(ran[0].exitCode == 0 && ran[1].exitCode == 0) << ran[0].err << ran[1].err;
    for (int host = 0; host < 2; ++host) {
        SCOPED_TRACE(host == 0 ? "the player's host" : "the rival's host");
        EXPECT_NE(ran[host].err.find("gamecore-host: peer link: no progress from 127.0.0.1:" + std::to_string(host == 0 ? cut.ForA() : cut.ForB()) +
                                     " for 1 s: lost after frame "),
                  std::string::npos)
            << ran[host].err;
        if (ran[host].exitCode == 0) continue;
        EXPECT_EQ(ran[host].exitCode, 1);
        EXPECT_NE(ran[host].err.find(" gave this host up after its frame "), std::string::npos) << ran[host].err;
        EXPECT_NE(ran[host].err.find(", while the event events.sprint (0xda25ae8e) under session 900, which it raced with this host, was under way here"),
                  std::string::npos)
            << ran[host].err;
    }
}

// The rival's host stopped (SIGSTOP) mid-race, every datagram toward it lost while it is
// stopped, and continued once the player's host, which gave it up after its patience (1 s),
// has raced on alone and ended: no word of the player's reaches the rival, yet the rival read
// nothing for longer than the patience the player tells in its announcements, so when the
// player then makes no progress it is not the host that stayed: it fails naming that it was
// away, while the race it raced with the player was under way, rather than end 0 with a
// verdict of its own beside the player's.
TEST(LostPeerRun, AHostAwayLongerThanItsPeersPatienceNeverEndsAsTheHostThatStayed) {
    const std::vector<uint16_t> ports = FreePorts(2);
    std::atomic<bool> stopped{false};
    Cut cut(ports[0], ports[1], [&](bool towardB, uint8_t) { return towardB && stopped; });
    auto player = SprintHost("sprint.json", ports[0], cut.ForA(), {"--json", "--frames", "1200", "--peer-timeout", "1"});
    auto rival = SprintHost("sprint_rival.json", ports[1], cut.ForB(), {"--realtime", "--frames", "1200", "--peer-timeout", "1"});
    AwaitRace(*rival);
    rival->Signal(SIGSTOP);
    stopped = true;
    const ProcessResult played = player->Wait();
    rival->Signal(SIGCONT);
    const ProcessResult away = rival->Wait();

    EXPECT_EQ(played.exitCode, 0) << played.err;
    EXPECT_NE(played.err.find("gamecore-host: peer link: no progress from 127.0.0.1:" + std::to_string(cut.ForA()) + " for 1 s: lost after frame "),
              std::string::npos)
        << played.err;
    EXPECT_EQ(nlohmann::json::parse(played.out)["account"]["verdicts"].size(), 1u);

    EXPECT_EQ(away.exitCode, 1) << away.err;
    const std::string failure = away.err.substr(away.err.rfind('\n', away.err.size() - 2) + 1);
    EXPECT_EQ(failure.rfind("gamecore-host: peer link: this host was away (its frames not run) for ", 0), 0u) << away.err;
    EXPECT_NE(failure.find(" s, longer than 127.0.0.1:" + std::to_string(cut.ForB()) +
                           "'s patience of 1 s, and that peer made no progress with it since: it has given this host up, while the event "
                           "events.sprint (0xda25ae8e) under session 900, which it raced with this host, was under way here"),
              std::string::npos)
        << away.err;
}

// A host stopped (SIGSTOP) mid-race for 2 s, longer than its own patience (1 s) but not than its
// peer's: the player's host, every datagram toward it lost while it is stopped, beside a rival
// patient for 5 s; or both hosts stopped together (one machine's hosts frozen), nothing lost.
// The time a host did not read the link is none of its peer's silence: back, it hears the peer
// that only waited for it (or was stopped too) as that peer repeats its word, and loses no one.
// Both race on to one verdict, exit 0.
TEST(LostPeerRun, AHostBackFromAStopLosesNoPeerThatOnlyWaitedForIt) {
    const struct {
        const char* name;
        bool both;  // the rival's host stopped too
        const char* rivalPatience;
    } cases[] = {
        {"the player's host stopped, what comes to it lost meanwhile", false, "5"},
        {"both hosts stopped together", true, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint16_t> ports = FreePorts(2);
        std::atomic<bool> stopped{false};
        Cut cut(ports[0], ports[1], [&](bool towardB, uint8_t) { return !c.both && !towardB && stopped; });
        auto player = SprintHost("sprint.json", ports[0], cut.ForA(), {"--json", "--frames", "700", "--peer-timeout", "1"});
        auto rival = SprintHost("sprint_rival.json", ports[1], cut.ForB(), {"--realtime", "--frames", "700", "--peer-timeout", c.rivalPatience});
        AwaitRace(*rival);
        if (c.both) rival->Signal(SIGSTOP);
        player->Signal(SIGSTOP);
        stopped = true;
        std::this_thread::sleep_for(std::chrono::seconds(2));
        stopped = false;
        // The player's host goes on first: it waits for the rival, whose word comes after.
        player->Signal(SIGCONT);
        if (c.both) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            rival->Signal(SIGCONT);
        }
        const ProcessResult played = player->Wait(), raced = rival->Wait();

        EXPECT_EQ(played.exitCode, 0) << played.err;
        EXPECT_EQ(played.err.find("peer link"), std::string::npos) << played.err;
        const nlohmann::json account = nlohmann::json::parse(played.out)["account"];
        EXPECT_TRUE(account["lostPeers"].empty()) << account["lostPeers"];
        ASSERT_EQ(account["verdicts"].size(), 1u);
        std::vector<std::string> finished;
        for (const nlohmann::json& entrant : account["verdicts"][0]["entrants"])
            finished.push_back(entrant["name"].get<std::string>() + " " + entrant["finishReason"].get<std::string>());
        EXPECT_EQ(finished, (std::vector<std::string>{"Player kReason_CrossedFinish", "Rival kReason_CrossedFinish"}));

        EXPECT_EQ(raced.exitCode, 0) << raced.err;
        EXPECT_EQ(raced.err.find("peer link"), std::string::npos) << raced.err;
    }
}

// Each sessions record ('S') on its way to the player's host is lost: the rival's start never
// counts there, for the rival's announcements count a record the player's host never took. The
// player's start fails naming that record, not only that the rival was not ready.
TEST(LostPeerRun, AStartWhoseSessionsRecordNeverCameNamesIt) {
    const std::vector<uint16_t> ports = FreePorts(2);
    Cut cut(ports[0], ports[1], [](bool towardB, uint8_t tag) { return !towardB && tag == 'S'; });
    auto player = SprintHost("sprint.json", ports[0], cut.ForA(), {"--json", "--start-timeout", "3"});
    // The rival, whose start counted, waits for the player's frame 0 longer than the player's start lasts.
    auto rival = SprintHost("sprint_rival.json", ports[1], cut.ForB(), {"--json", "--peer-timeout", "60"});
    const ProcessResult run = player->Wait();
    rival->Kill();
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("gamecore-host: peer link: 127.0.0.1:" + std::to_string(cut.ForA()) +
                           " was not ready to start within 3 s of this host's start: its record of the sessions its run plays ('S'), "
                           "which a host sends before it announces its start, never came"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["frames"], 0);
}

/// What a run's document says of each verdict its game server sent: by session, each entrant's
/// persona, rank, finish reason and time.
std::map<int64_t, std::string> VerdictsOf(const ProcessResult& run) {
    std::map<int64_t, std::string> verdicts;
    const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
    if (document.is_discarded() || !document.contains("account")) return verdicts;
    for (const nlohmann::json& verdict : document["account"].value("verdicts", nlohmann::json::array())) {
        std::string entrants;
        for (const nlohmann::json& entrant : verdict["entrants"])
            entrants += entrant["personaId"].dump() + " rank " + entrant["rank"].dump() + " " + entrant["finishReason"].dump() + " " +
                        entrant["time"].dump() + "; ";
        verdicts[verdict["eventSessionId"].get<int64_t>()] = entrants;
    }
    return verdicts;
}

// The linked sprint's real hosts through a relay, on schedules drawn from seeds: each host's
// patience 1 s or 2 s, and one of them stopped (SIGSTOP) at a moment of its run, its start among
// them, for half to two and a half times the other's patience, while what goes toward it is lost
// or not. Whatever became of the run, the two never both end 0 holding different verdicts of the
// race. A failing schedule names its seed: GAMECORE_LINK_RELAY_SEED=N plays that one again, and
// GAMECORE_LINK_RELAY_SCHEDULES=N plays N of them (3 by default).
TEST(LostPeerRun, HostsStoppedAtRandomNeverBothEndWithVerdictsOfTheirOwn) {
    const char* only = std::getenv("GAMECORE_LINK_RELAY_SEED");
    const char* count = std::getenv("GAMECORE_LINK_RELAY_SCHEDULES");
    const uint64_t first = only != nullptr ? std::strtoull(only, nullptr, 10) : 1;
    const uint64_t last = only != nullptr ? first : first + (count != nullptr ? std::strtoull(count, nullptr, 10) : 3) - 1;
    for (uint64_t seed = first; seed <= last; ++seed) {
        uint64_t state = seed * 0x9E3779B97F4A7C15ull;
        auto next = [&state] {  // splitmix64
            uint64_t z = (state += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            return z ^ (z >> 31);
        };
        const int patience[2] = {1 + static_cast<int>(next() % 2), 1 + static_cast<int>(next() % 2)};
        const bool rivalStopped = next() % 2 == 0;
        const auto stopAt = std::chrono::milliseconds(next() % 1500);
        const auto stopFor = std::chrono::milliseconds((500 + next() % 2001) * patience[rivalStopped ? 0 : 1]);
        const int lossPercent = static_cast<int>(next() % 3) * 50;
        const std::string schedule = "seed " + std::to_string(seed) + ": patiences " + std::to_string(patience[0]) + " s and " +
                                     std::to_string(patience[1]) + " s, the " + (rivalStopped ? "rival" : "player") + "'s host stopped " +
                                     std::to_string(stopAt.count()) + " ms after both started, for " + std::to_string(stopFor.count()) + " ms, " +
                                     std::to_string(lossPercent) + " % of what goes toward it meanwhile lost";
        SCOPED_TRACE(schedule);
        const std::vector<uint16_t> ports = FreePorts(2);
        std::atomic<bool> stopped{false};
        uint64_t lossState = seed;  // the relay's thread alone draws from it
        Cut cut(ports[0], ports[1], [&](bool towardB, uint8_t) {
            lossState = lossState * 6364136223846793005ull + 1442695040888963407ull;
            return stopped && towardB == rivalStopped && static_cast<int>((lossState >> 33) % 100) < lossPercent;
        });
        auto player = SprintHost("sprint.json", ports[0], cut.ForA(), {"--json", "--frames", "1200", "--peer-timeout", std::to_string(patience[0])});
        auto rival = SprintHost("sprint_rival.json", ports[1], cut.ForB(), {"--json", "--frames", "1200", "--peer-timeout", std::to_string(patience[1])});
        Process& host = rivalStopped ? *rival : *player;
        std::this_thread::sleep_for(stopAt);
        host.Signal(SIGSTOP);
        stopped = true;
        std::this_thread::sleep_for(stopFor);
        stopped = false;
        host.Signal(SIGCONT);
        const ProcessResult ran[] = {player->Wait(), rival->Wait()};
        if (ran[0].exitCode != 0 || ran[1].exitCode != 0) continue;
        const std::map<int64_t, std::string> verdicts[] = {VerdictsOf(ran[0]), VerdictsOf(ran[1])};
        for (const auto& [session, entrants] : verdicts[0]) {
            const auto theirs = verdicts[1].find(session);
            if (theirs == verdicts[1].end()) continue;
            EXPECT_EQ(entrants, theirs->second) << "both ended 0 with different verdicts of session " << session << "\n"
                                                << ran[0].err << ran[1].err;
        }
    }
}

}  // namespace
}  // namespace gamecore::e2e
