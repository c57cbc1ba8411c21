// kvx7ctl and kvx7-sim as child processes of the tests: the tool run to its end with its
// output and exit code captured (or followed while it runs, to interrupt it), the simulator
// kept running for the length of a test.
//
// Every child ends with its test: the harness kills and reaps what is still running when its
// object goes, and on Linux each child also asks the kernel for SIGKILL when the test program
// dies (a crash runs no destructor), so that none holds the test runner's output open.
// On Windows the tests run under wine and start kvx7ctl.exe directly; kvx7-sim and
// pseudo-terminals are Linux only, so there Simulator never starts and the suites that need
// it are left out (tests/cli/CMakeLists.txt).
#ifndef KVX7_TESTS_CLI_TOOL_PROCESS_H
#define KVX7_TESTS_CLI_TOOL_PROCESS_H

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include "serial/simulator_process.h"
#endif

namespace kvx7::cli_test {

struct Outcome {
    int exitCode = -1;  // -1: did not run or did not exit normally
    std::string out;
    std::string err;
};

// Runs kvx7ctl with the arguments and an environment without any of the driver's variables
// (FTD2XX_VIRTUAL, FTD2XX_PORTS, FTD2XX_TRACE) but those given as NAME=VALUE; input goes to
// its standard input. On Windows the tool's CR LF line ends are read as LF.
Outcome RunTool(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                const std::string& input = "");

#ifndef _WIN32
// kvx7ctl started and followed while it runs: wait for a text on its stderr, send it a signal
// as a terminal's Ctrl-C would, then collect the rest.
class ToolProcess {
public:
    ToolProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // Writes to its standard input and closes it.
    void Write(const std::string& input);
    // Reads its output until its stderr holds the text; false when it ends or the time runs out first.
    bool WaitForError(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20));
    // The same for its stdout.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20));
    void Signal(int signal);
    // Reads to the end of its output and waits for it to exit.
    Outcome Finish();

private:
    bool ReadSome(int timeoutMs);  // false once both streams are closed
    bool WaitFor(const std::string& stream, const std::string& text, std::chrono::milliseconds limit);

    int pid_ = -1;
    int stdin_ = -1;
    int out_ = -1;
    int err_ = -1;
    Outcome outcome_;
};
#endif

// kvx7-sim on a pseudo-terminal, started for a test and ended with it (Linux).
class Simulator {
public:
    // Starts kvx7-sim with the options and waits (at most 10 s) for its ready line.
    explicit Simulator(const std::vector<std::string>& options = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // The pseudo-terminal it serves on; empty when it did not come up.
    const std::string& path() const;
    // Ends it with SIGTERM and returns its exit status (or -1).
    int Stop();
    // Ends it at once, as a crash or an unplugged cable would.
    void Kill();

private:
#ifndef _WIN32
    kvx7::test::SimulatorProcess process_;
#endif
};

// A folder of its own for a test's files, removed afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
// The lines of a text, LF or CR LF line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace kvx7::cli_test

#endif  // KVX7_TESTS_CLI_TOOL_PROCESS_H
