/*
 * Runs the command-line tool for tests and hands back what it printed and its exit code, with one
 * implementation for POSIX and one for Windows. Both drop inherited driver settings and then add
 * the caller's own, so a developer's shell can't change a test. On POSIX the work goes to a child
 * process class that is written to and then finished. On Windows a command line and environment
 * block are built by hand, and the streams pass through files in a temporary folder. The simulator
 * forwards to its launcher on POSIX and is an inert stub on Windows.
 */
#include "tool_process.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace kvx7::cli_test {
namespace {

// The '=' is part of each prefix, so FTD2XX_PORTS=2 matches but a longer name such as
// FTD2XX_PORTS_X=2 does not. The match is case-sensitive.
bool IsDriverVariable(const std::string& entry) {
    for (const char* name : {"FTD2XX_VIRTUAL=", "FTD2XX_PORTS=", "FTD2XX_TRACE=", "FTD2XX_MESSAGES=", "KVX7_SERIAL="}) {
        if (entry.compare(0, std::strlen(name), name) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

#ifndef _WIN32
namespace {

// This process's environment without the driver's variables, then those given.
std::vector<std::string> ToolEnvironment(const std::vector<std::string>& environment) {
    std::vector<std::string> variables = kvx7::test::InheritedEnvironment();
    std::erase_if(variables, IsDriverVariable);
    // Added after the filter, so a driver variable that a test passes itself still reaches the
    // tool.
    variables.insert(variables.end(), environment.begin(), environment.end());
    return variables;
}

// The program's own path goes first, as argv[0] of the child.
std::vector<std::string> ToolWords(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{KVX7CTL_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

}  // namespace

ToolProcess::ToolProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
    : ChildProcess(ToolWords(arguments), ToolEnvironment(environment)) {}

Outcome RunTool(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, const std::string& input) {
    ToolProcess tool(arguments, environment);
    if (!tool.started()) {
        // A tool that didn't start yields a default Outcome, with no message saying why.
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
void Simulator::Pause() { process_.Pause(); }
void Simulator::Resume() { process_.Resume(); }

#else  // _WIN32

namespace {

// One argument as the C runtime's command-line parser reads it back.
std::string Quoted(const std::string& word) {
    // An empty word has to be quoted too, or the argument would vanish from the command line.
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
        // Backslashes are special to the parser only in front of a quote, so they are held back
        // until the next character is known. Before a quote they are doubled and one more escapes
        // it: one backslash and a quote become three backslashes and a quote. Before other
        // characters they stay as they were.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // Trailing backslashes now stand before the closing quote, so they are doubled to keep it from
    // being read as a literal one.
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

// Turns each CR LF pair into LF, so tests compare the same text on both platforms. A CR not
// followed by LF is kept.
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

// The TRUE in the security attributes marks the handle inheritable, without which the child could
// not use it as a stream. Writing empties an existing file, so a retry starts with fresh output.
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
        // CreateProcess wants a writable, null-terminated command line, so each attempt gets its
        // own copy.
        std::vector<char> line(command.begin(), command.end());
        line.push_back('\0');
        if (!::CreateProcessA(KVX7CTL_PATH, line.data(), nullptr, nullptr, TRUE, 0, environmentBlock.data(), nullptr, &startup, &process)) {
            failed = "CreateProcess";
        }
    }
    // Read before the handles are closed, as CloseHandle may replace the error.
    const DWORD error = ::GetLastError();
    // The parent's copies are closed on success as well, since a running child holds its own.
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
        // The block is a run of null-terminated entries ended by an empty one.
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
    // A second null ends the block: A=1 and B=2 become A=1\0B=2\0\0.
    block += '\0';

    PROCESS_INFORMATION process{};
    bool started = false;
    // At most three starts, with 200 ms before the second and third. The loop ends at the first
    // success, so the tool runs at most once.
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        started = StartTool(streams, command, block, process, outcome);
    }
    if (!started) {
        // The stderr text here is the harness's message from the last attempt.
        return outcome;
    }
    outcome.err.clear();
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (::GetExitCodeProcess(process.hProcess, &code)) {
        // Windows codes are unsigned, so a crash code such as 0xC0000005 comes out negative, as
        // -1073741819.
        outcome.exitCode = static_cast<int>(code);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    outcome.out = Unix(ReadFile(streams / "out"));
    outcome.err = Unix(ReadFile(streams / "err"));
    return outcome;
}

Simulator::Simulator(const std::vector<std::string>&) {}
const std::string& Simulator::path() const {
    // Static, so that the returned reference stays valid after the call.
    static const std::string none;
    return none;
}
Simulator::~Simulator() = default;
int Simulator::Stop() { return -1; }
void Simulator::Kill() {}
void Simulator::Pause() {}
void Simulator::Resume() {}

#endif  // _WIN32

// A final newline adds no extra line, while blank lines inside the text are kept: "a\n\nb\n" gives
// "a", "" and "b". Empty text gives no lines.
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
