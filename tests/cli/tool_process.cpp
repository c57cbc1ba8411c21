/*
 * Runs the command-line tool as a child process and collects its exit code, stdout and stderr, and
 * supplies the temporary folders and text helpers the tests use. Outside Windows, RunTool drives a
 * ToolProcess: the constructor connects three pipes, Write sends the input and closes stdin, and
 * Finish drains the output before it reaps the child. On Windows, RunTool passes the streams
 * through files in a TempFolder and reads them once the process has ended. Both ways remove the
 * driver's variables from the inherited environment before adding the caller's, so settings in the
 * developer's shell do not reach a test.
 */
#include "tool_process.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#ifndef _WIN32
extern char** environ;
#endif

namespace kvx7::cli_test {
namespace {

bool IsDriverVariable(const std::string& entry) {
    for (const char* name : {"FTD2XX_VIRTUAL=", "FTD2XX_PORTS=", "FTD2XX_TRACE="}) {
        // The "=" is part of the prefix, so FTD2XX_TRACE=x matches and FTD2XX_TRACER=x does not.
        if (entry.compare(0, std::strlen(name), name) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

#ifndef _WIN32
namespace {

// The pointers lead into the strings of words, which must outlive them and stay unchanged.
std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    // execve finds the end of both argv and envp by this null pointer.
    pointers.push_back(nullptr);
    return pointers;
}

// This process's environment without the driver's variables, then those given.
std::vector<std::string> ToolEnvironment(const std::vector<std::string>& environment) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!IsDriverVariable(*entry)) {
            variables.emplace_back(*entry);
        }
    }
    variables.insert(variables.end(), environment.begin(), environment.end());
    return variables;
}

// Starts a program with its standard streams on the descriptors given (-1: inherited). The
// child asks for SIGKILL when this process ends, so that a test program that crashes leaves
// no child behind; everything it needs is prepared before the fork.
int Spawn(const std::string& program, std::vector<std::string> words, std::vector<std::string> variables, int in, int out, int err) {
    // words and variables are the function's own copies, so these pointers stay valid up to the
    // execve in the child.
    std::vector<char*> argv = Pointers(words);
    std::vector<char*> envp = Pointers(variables);
    // Taken before the fork: if the parent dies before the child's prctl takes effect, no signal
    // comes, and a changed getppid is how the child notices.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;  // the child's pid, or -1
    }
    // In the child only calls that are safe after a fork.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
        ::_exit(127);  // the parent is gone already
    }
    ::signal(SIGPIPE, SIG_DFL);
    const int streams[3] = {in, out, err};
    for (int fd = 0; fd < 3; ++fd) {
        // dup2 onto another number gives a copy without close-on-exec, so the copy survives execve
        // while the pipe's original descriptors close.
        if (streams[fd] >= 0 && ::dup2(streams[fd], fd) < 0) {
            ::_exit(127);
        }
    }
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
}

// Ends a child still running: SIGKILL, then reaps it.
void KillAndReap(int& pid) {
    // The guard matters because kill with 0 or -1 would signal a whole group of processes.
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

}  // namespace

ToolProcess::ToolProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    int out[2];
    int err[2];
    int in[2];
    // Without close-on-exec the child would also hold the writing end of its own stdin and would
    // not see the input end. When a pipe cannot be made, those made before it are closed and
    // nothing is started.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    if (::pipe2(in, O_CLOEXEC) != 0) {
        for (const int fd : {out[0], out[1], err[0], err[1]}) {
            ::close(fd);
        }
        return;
    }
    std::vector<std::string> words{KVX7CTL_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    pid_ = Spawn(KVX7CTL_PATH, words, ToolEnvironment(environment), in[0], out[1], err[1]);
    // The parent gives up the child's ends. If it kept the writing ends of out and err, ReadSome
    // would not see those streams end and Finish would hang.
    for (const int fd : {in[0], out[1], err[1]}) {
        ::close(fd);
    }
    stdin_ = in[1];
    out_ = out[0];
    err_ = err[0];
}

// Covers a test that leaves before Finish: the child is killed and reaped. After Finish pid_ is -1
// and just descriptors still open are closed.
ToolProcess::~ToolProcess() {
    KillAndReap(pid_);
    for (const int fd : {stdin_, out_, err_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// Closing stdin at the end tells the tool that its input is complete, so all input has to go in
// one call; a later call does nothing.
void ToolProcess::Write(const std::string& input) {
    ::signal(SIGPIPE, SIG_IGN);  // a tool that ended early is seen in its exit code
    std::size_t written = 0;
    while (stdin_ >= 0 && written < input.size()) {
        const ssize_t n = ::write(stdin_, input.data() + written, input.size() - written);
        if (n <= 0) {
            break;
        }
        // A pipe may take part of the data, so the next round continues behind what was accepted.
        written += static_cast<std::size_t>(n);
    }
    if (stdin_ >= 0) {
        ::close(stdin_);
        stdin_ = -1;
    }
}

// Waits up to timeoutMs, where -1 means no limit, and takes at most one block from each stream.
// The result tells whether a stream is still open, not whether anything arrived.
bool ToolProcess::ReadSome(int timeoutMs) {
    // poll skips entries with a negative descriptor, so a stream already closed can keep its place
    // here.
    pollfd streams[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    std::string* texts[2] = {&outcome_.out, &outcome_.err};
    int* fds[2] = {&out_, &err_};
    if (out_ < 0 && err_ < 0) {
        return false;
    }
    // A failed poll, for example one interrupted by a signal, counts as nothing read yet, and the
    // caller tries again.
    if (::poll(streams, 2, timeoutMs) < 0) {
        return true;
    }
    for (int i = 0; i < 2; ++i) {
        // POLLHUP can come without POLLIN once the writer is gone; the read below then returns 0
        // and the stream is closed.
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

// stream must be the text inside outcome_ itself, because ReadSome appends there while this loop
// searches it. Output that arrived earlier counts as well.
bool ToolProcess::WaitFor(const std::string& stream, const std::string& text, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (stream.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        // Testing left first keeps a negative timeout, which poll takes as endless, out of
        // ReadSome. With 250 ms left one wait lasts at most 100 ms. The text is searched once more
        // because the last read may have brought it and ended the streams.
        if (left <= 0 || !ReadSome(static_cast<int>(std::min<long long>(left, 100)))) {
            return stream.find(text) != std::string::npos;
        }
    }
    return true;
}

bool ToolProcess::WaitForError(const std::string& text, std::chrono::milliseconds limit) { return WaitFor(outcome_.err, text, limit); }
bool ToolProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) { return WaitFor(outcome_.out, text, limit); }

void ToolProcess::Signal(int signal) {
    if (pid_ > 0) {
        ::kill(pid_, signal);
    }
}

// The order matters: stdin is closed so that a tool reading it can end, both streams are drained,
// and then the child is reaped. Waiting first could hang on a tool blocked by a full pipe.
Outcome ToolProcess::Finish() {
    Write("");
    while (ReadSome(-1)) {
    }
    if (pid_ > 0) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        // A child ended by a signal has no exit code of its own and is reported as -1.
        outcome_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return outcome_;
}

Outcome RunTool(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, const std::string& input) {
    ToolProcess tool(arguments, environment);
    if (!tool.started()) {
        return {};
    }
    tool.Write(input);
    return tool.Finish();
}

// The simulator's own launcher, shared with the serial suites.
Simulator::Simulator(const std::vector<std::string>& options) : process_(options) {}
Simulator::~Simulator() = default;
const std::string& Simulator::path() const { return process_.path(); }
int Simulator::Stop() { return process_.Stop(); }
void Simulator::Kill() { process_.Kill(); }

#else  // _WIN32

namespace {

// One argument as the C runtime's command-line parser reads it back.
std::string Quoted(const std::string& word) {
    // An empty word must be quoted, or it would vanish from the command line.
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) {
        return word;
    }
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special just before a quote, so they are held back until the next
        // character is known. One backslash and a quote become three backslashes and a quote;
        // before another character they stay as they are.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // Trailing backslashes are doubled so that the last one does not escape the closing quote.
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

// Drops a carriage return that stands before a newline and keeps a lone one, so the expected texts
// can be the same on both platforms.
std::string Unix(std::string text) {
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            lines += text[i];
        }
    }
    return lines;
}

// The TRUE lets the child inherit the handle. Writing empties the file, so a repeated start begins
// with empty output; reading needs the file to exist already.
HANDLE Inheritable(const std::string& path, bool write) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts the tool once with its streams on files in the folder: false, with the reason in
// the outcome's stderr, when it could not be started at all.
bool StartTool(const TempFolder& streams, const std::string& command, std::string& environmentBlock, PROCESS_INFORMATION& process,
               Outcome& outcome) {
    HANDLE in = Inheritable(streams / "in", false);
    HANDLE out = Inheritable(streams / "out", true);
    HANDLE err = Inheritable(streams / "err", true);
    std::string failed;
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        failed = "the stream files in " + streams.path() + " could not be opened";
    } else {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        // CreateProcessA takes the command line through a non-const pointer, hence a copy with its
        // own terminator.
        std::vector<char> line(command.begin(), command.end());
        line.push_back('\0');
        if (!::CreateProcessA(KVX7CTL_PATH, line.data(), nullptr, nullptr, TRUE, 0, environmentBlock.data(), nullptr, &startup, &process)) {
            failed = "CreateProcess";
        }
    }
    // Read before the CloseHandle calls, which could replace the error code.
    const DWORD error = ::GetLastError();
    for (HANDLE handle : {in, out, err}) {
        if (handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle);
        }
    }
    if (!failed.empty()) {
        outcome.err = "test harness: " + failed + " failed, Windows error " + std::to_string(error) + "\n";
    }
    return failed.empty();
}

}  // namespace

// The streams go through files: the tool's output is read once it has ended. A start that
// fails before the tool runs (wine under load has been seen to refuse one now and then) is
// tried again; nothing reached the tool, so nothing is repeated.
Outcome RunTool(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, const std::string& input) {
    Outcome outcome;
    TempFolder streams;
    WriteFile(streams / "in", input);

    std::string command = Quoted(KVX7CTL_PATH);
    for (const std::string& word : arguments) {
        command += " " + Quoted(word);
    }
    std::vector<std::string> variables;
    if (char* block = ::GetEnvironmentStringsA()) {
        // The block is a row of zero-terminated entries closed by an empty one, so each step skips
        // an entry and its zero.
        for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) {
            if (!IsDriverVariable(entry)) {
                variables.emplace_back(entry);
            }
        }
        ::FreeEnvironmentStringsA(block);
    }
    variables.insert(variables.end(), environment.begin(), environment.end());
    std::string block;
    for (const std::string& variable : variables) {
        block += variable + '\0';
    }
    // The second zero in a row ends the block: A=1, zero, B=2, zero, zero.
    block += '\0';

    PROCESS_INFORMATION process{};
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        started = StartTool(streams, command, block, process, outcome);
    }
    if (!started) {
        return outcome;
    }
    // Drops the reason an earlier failed attempt may have left.
    outcome.err.clear();
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (::GetExitCodeProcess(process.hProcess, &code)) {
        outcome.exitCode = static_cast<int>(code);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    outcome.out = Unix(ReadFile(streams / "out"));
    outcome.err = Unix(ReadFile(streams / "err"));
    return outcome;
}

// On Windows the simulator is a stand-alone shell without a process: the options are ignored, path
// is empty and Stop returns -1.
Simulator::Simulator(const std::vector<std::string>&) {}
const std::string& Simulator::path() const {
    static const std::string none;
    return none;
}
Simulator::~Simulator() = default;
int Simulator::Stop() { return -1; }
void Simulator::Kill() {}

#endif  // _WIN32

TempFolder::TempFolder() {
    // A new folder under a random name: created by this call and no other.
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        std::ostringstream name;
        name << "kvx7ctl-test-" << std::hex << random();
        std::error_code error;
        // create_directory returns false for a name that already exists, so the loop draws
        // another. After 100 failures path_ stays empty.
        if (std::filesystem::create_directory(base / name.str(), error)) {
            path_ = base / name.str();
        }
    }
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::filesystem::remove_all(path_, ignored);
    }
}

// A file that cannot be opened gives empty text, the same as an empty file. Binary mode keeps
// carriage returns for Unix and Lines to handle.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A final newline adds no empty line, while blank lines inside the text are kept: "a\r\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();  // a text file a Windows program wrote (the driver's trace)
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace kvx7::cli_test
