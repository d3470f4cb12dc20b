#pragma once
// Runs gamecore-host (or any program) as a child process and collects its exit code and
// output. Several may run at once: Start them all, then Wait for each.

#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "net/PeerLink.h"

extern char** environ;

namespace gamecore::e2e {

struct ProcessResult {
    int exitCode = -1;  // -1 when the process did not exit normally
    std::string out;
    std::string err;
};

class Process {
public:
    explicit Process(const std::vector<std::string>& arguments) {
        static int counter = 0;
        const std::string base = ::testing::TempDir() + "gamecore_e2e_" + std::to_string(::getpid()) + "_" +
                                 std::to_string(counter++);
        outPath_ = base + ".out";
        errPath_ = base + ".err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv;
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // In a process group of its own, whose parent (this test) lies in another group of the
        // session: a host the test stops (SIGSTOP) is then never in an orphaned group, which
        // the kernel would send SIGHUP when another of its members exits.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() {
        if (pid_ > 0) Wait();
        std::remove(outPath_.c_str());
        std::remove(errPath_.c_str());
    }

    ProcessResult Wait() {
        ProcessResult result;
        if (pid_ > 0) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
            pid_ = -1;
        }
        result.out = Read(outPath_);
        result.err = Read(errPath_);
        return result;
    }

    /// What the process has written to stdout so far.
    [[nodiscard]] std::string ReadOut() const { return Read(outPath_); }
    /// What the process has written to stderr so far.
    [[nodiscard]] std::string ReadErr() const { return Read(errPath_); }
    /// The process's id; -1 once it has been waited for.
    [[nodiscard]] pid_t Pid() const { return pid_; }
    /// Sends the process a signal.
    void Signal(int signal) const {
        if (pid_ > 0) ::kill(pid_, signal);
    }
    /// Ends the process.
    void Kill() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        Wait();
    }

private:
    static std::string Read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    pid_t pid_ = -1;
    std::string outPath_, errPath_;
};

/// Runs gamecore-host with the arguments and waits for it.
inline ProcessResult RunHost(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), GAMECORE_HOST_PATH);
    return Process(arguments).Wait();
}

/// A file in the test's temporary folder with the content; its path.
inline std::string TempFile(const std::string& name, const std::string& content) {
    const std::string path = ::testing::TempDir() + "gamecore_e2e_" + std::to_string(::getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

/// Distinct ports that were free a moment ago.
inline std::vector<uint16_t> FreePorts(size_t count) {
    std::vector<std::unique_ptr<gchost::PeerLink>> held;
    std::vector<uint16_t> ports;
    for (size_t i = 0; i < count; ++i) {
        held.push_back(std::make_unique<gchost::PeerLink>(0));
        ports.push_back(held.back()->Port());
    }
    return ports;
}

}  // namespace gamecore::e2e
