// kvx7-sim run as a child process for a test: started with its options, ready once it has
// printed the path it serves on, ended by its process id.
#ifndef KVX7_TESTS_SIMULATOR_PROCESS_H
#define KVX7_TESTS_SIMULATOR_PROCESS_H

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace kvx7::test {

class SimulatorProcess {
public:
    // Starts the simulator and waits (at most 10 s) for its ready line.
    explicit SimulatorProcess(const std::vector<std::string>& options = {}) {
        int out[2];
        if (::pipe(out) != 0) {
            return;
        }
        std::vector<std::string> words{KVX7_SIM_PATH};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const int spawned = ::posix_spawn(&pid_, KVX7_SIM_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        output_ = out[0];
        if (spawned != 0) {
            pid_ = -1;
            return;
        }
        std::string line;
        while (line.find('\n') == std::string::npos) {
            pollfd waiting{output_, POLLIN, 0};
            char c = 0;
            if (::poll(&waiting, 1, 10000) <= 0 || ::read(output_, &c, 1) != 1) {
                return;
            }
            line += c;
        }
        const std::size_t on = line.rfind(" on ");
        if (on != std::string::npos) {
            path_ = line.substr(on + 4, line.size() - on - 5);
        }
    }
    ~SimulatorProcess() {
        Stop();
        if (output_ >= 0) {
            ::close(output_);
        }
    }
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // The pseudo-terminal it serves on; empty when it did not come up.
    const std::string& path() const { return path_; }

    // Ends it with SIGTERM and returns its exit status (or -1).
    int Stop() {
        if (pid_ <= 0) {
            return -1;
        }
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Ends it at once, as a crash or an unplugged cable would.
    void Kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string path_;
};

}  // namespace kvx7::test

#endif  // KVX7_TESTS_SIMULATOR_PROCESS_H
