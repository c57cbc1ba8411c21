// kvx7-sim run as a child process for a test: started with its options, ready once it has
// printed the path it serves on, ended by its process id. The one launcher of the simulator
// for every suite; the simulator also ends when the test program does, however it ends, so
// that none is left behind holding a test's output.
#ifndef KVX7_TESTS_SIMULATOR_PROCESS_H
#define KVX7_TESTS_SIMULATOR_PROCESS_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "serial/child_process.h"

namespace kvx7::test {

class SimulatorProcess {
public:
    // Starts the simulator and waits (at most 10 s) for its ready line.
    explicit SimulatorProcess(const std::vector<std::string>& options = {}) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        std::vector<std::string> words{KVX7_SIM_PATH};
        words.insert(words.end(), options.begin(), options.end());
        pid_ = Spawn(std::move(words), InheritedEnvironment(), -1, out[1], -1);
        ::close(out[1]);
        output_ = out[0];
        if (pid_ < 0) {
            return;
        }
        // "kvx7-sim: SIM00001 ready on /dev/pts/7"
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

    // Stops it where it is (SIGSTOP), as a controller that is busy and answers nothing, and
    // lets it go on (SIGCONT): what it was sending and the requests that came meanwhile are
    // answered then.
    void Pause() {
        if (pid_ > 0) {
            ::kill(pid_, SIGSTOP);
        }
    }
    void Resume() {
        if (pid_ > 0) {
            ::kill(pid_, SIGCONT);
        }
    }

    // Ends it with SIGTERM and returns its exit status (or -1). It ends cleanly on SIGTERM
    // (a paused one once it goes on); one that does not within 5 s is killed.
    int Stop() {
        if (pid_ <= 0) {
            return -1;
        }
        ::kill(pid_, SIGTERM);
        ::kill(pid_, SIGCONT);
        int status = 0;
        for (int waited = 0; waited < 500; ++waited) {
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (done < 0) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Kill();
        return -1;
    }

    // Ends it at once, as a crash or an unplugged cable would.
    void Kill() { KillAndReap(pid_); }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string path_;
};

}  // namespace kvx7::test

#endif  // KVX7_TESTS_SIMULATOR_PROCESS_H
