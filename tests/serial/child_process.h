// A program run as a child process of a test: its standard streams on pipes, its output
// followed while it runs or read to its end, its exit code taken. The one way the suites start
// kvx7ctl and kvx7-sim on Linux.
//
// Every child ends with its test: the object kills and reaps what is still running when it
// goes, and each child also asks the kernel for SIGKILL when the test program dies (a crash
// runs no destructor), so that none holds the test runner's output open.
// The outcome is shared with the Windows harness, which starts its children its own way.
#ifndef KVX7_TESTS_CHILD_PROCESS_H
#define KVX7_TESTS_CHILD_PROCESS_H

#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

extern char** environ;
#endif

namespace kvx7::test {

struct Outcome {
    int exitCode = -1;  // -1: did not run, did not exit normally, or not within its time
    std::string out;
    std::string err;
};

#ifndef _WIN32

// This process's environment, NAME=VALUE each.
inline std::vector<std::string> InheritedEnvironment() {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        variables.emplace_back(*entry);
    }
    return variables;
}

// Starts words[0] with the words as its arguments and the variables as its environment, its
// standard streams on the descriptors given (-1: inherited). Returns its pid, or -1. Everything
// the child needs is prepared before the fork.
inline pid_t Spawn(std::vector<std::string> words, std::vector<std::string> variables, int in, int out, int err) {
    const auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> list;
        for (std::string& text : texts) {
            list.push_back(text.data());
        }
        list.push_back(nullptr);
        return list;
    };
    std::vector<char*> argv = pointers(words);
    std::vector<char*> envp = pointers(variables);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    // In the child only calls that are safe after a fork.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
        ::_exit(127);  // the parent is gone already
    }
    ::signal(SIGPIPE, SIG_DFL);
    const int streams[3] = {in, out, err};
    for (int fd = 0; fd < 3; ++fd) {
        if (streams[fd] >= 0 && ::dup2(streams[fd], fd) < 0) {
            ::_exit(127);
        }
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
}

// Ends a child still running: SIGKILL, then reaps it.
inline void KillAndReap(pid_t& pid) {
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

// A child with its standard input, output and error on pipes: wait for a text on its output,
// send it a signal as a terminal's Ctrl-C would, then collect the rest.
class ChildProcess {
public:
    ChildProcess(std::vector<std::string> words, std::vector<std::string> variables = InheritedEnvironment()) {
        int out[2];
        int err[2];
        int in[2];
        if (::pipe2(out, O_CLOEXEC) != 0) {
            return;
        }
        if (::pipe2(err, O_CLOEXEC) != 0) {
            CloseAll({out[0], out[1]});
            return;
        }
        if (::pipe2(in, O_CLOEXEC) != 0) {
            CloseAll({out[0], out[1], err[0], err[1]});
            return;
        }
        pid_ = Spawn(std::move(words), std::move(variables), in[0], out[1], err[1]);
        CloseAll({in[0], out[1], err[1]});
        stdin_ = in[1];
        out_ = out[0];
        err_ = err[0];
    }
    ~ChildProcess() {
        KillAndReap(pid_);
        CloseAll({stdin_, out_, err_});
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // Writes to its standard input and closes it.
    void Write(const std::string& input) {
        ::signal(SIGPIPE, SIG_IGN);  // a child that ended early is seen in its exit code
        std::size_t written = 0;
        while (stdin_ >= 0 && written < input.size()) {
            const ssize_t n = ::write(stdin_, input.data() + written, input.size() - written);
            if (n <= 0) {
                break;
            }
            written += static_cast<std::size_t>(n);
        }
        if (stdin_ >= 0) {
            ::close(stdin_);
            stdin_ = -1;
        }
    }

    // Reads its output until its stderr holds the text; false when it ends or the time runs out first.
    bool WaitForError(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return WaitFor(outcome_.err, text, limit);
    }
    // The same for its stdout.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return WaitFor(outcome_.out, text, limit);
    }

    void Signal(int signal) {
        if (pid_ > 0) {
            ::kill(pid_, signal);
        }
    }

    // Closes its standard input, reads to the end of its output and waits for it to exit.
    Outcome Finish() { return Collect(std::nullopt); }
    // The same for a child that must end by itself within the limit: one whose output is still
    // open then is killed, and its exit code is -1.
    Outcome Finish(std::chrono::milliseconds limit) { return Collect(std::chrono::steady_clock::now() + limit); }

private:
    static void CloseAll(std::initializer_list<int> fds) {
        for (const int fd : fds) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    // Reads what either stream has within the time (-1: until one has something); false once
    // both are closed.
    bool ReadSome(int timeoutMs) {
        pollfd streams[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        std::string* texts[2] = {&outcome_.out, &outcome_.err};
        int* fds[2] = {&out_, &err_};
        if (out_ < 0 && err_ < 0) {
            return false;
        }
        if (::poll(streams, 2, timeoutMs) < 0) {
            return true;
        }
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || (streams[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            char block[4096];
            const ssize_t n = ::read(streams[i].fd, block, sizeof block);
            if (n > 0) {
                texts[i]->append(block, static_cast<std::size_t>(n));
            } else {
                ::close(*fds[i]);
                *fds[i] = -1;
            }
        }
        return out_ >= 0 || err_ >= 0;
    }

    bool WaitFor(const std::string& stream, const std::string& text, std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (stream.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (left <= 0 || !ReadSome(static_cast<int>(std::min<long long>(left, 100)))) {
                return stream.find(text) != std::string::npos;
            }
        }
        return true;
    }

    Outcome Collect(std::optional<std::chrono::steady_clock::time_point> until) {
        Write("");
        bool open = true;
        while (open && (!until || std::chrono::steady_clock::now() < *until)) {
            open = ReadSome(until ? 100 : -1);
        }
        if (open) {
            KillAndReap(pid_);
        } else if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
            outcome_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return outcome_;
    }

    pid_t pid_ = -1;
    int stdin_ = -1;
    int out_ = -1;
    int err_ = -1;
    Outcome outcome_;
};

#endif  // _WIN32

}  // namespace kvx7::test

#endif  // KVX7_TESTS_CHILD_PROCESS_H
