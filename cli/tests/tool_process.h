// kvx7ctl and kvx7-sim as child processes of the tests: the tool run to its end with its
// output and exit code captured (or followed while it runs, to interrupt it), the simulator
// kept running for the length of a test.
//
// Every child ends with its test: on Linux both are started by serial/child_process.h, which
// sees that none outlives it. On Windows the tests run under wine and start kvx7ctl.exe
// directly; kvx7-sim and pseudo-terminals are Linux only, so there Simulator never starts and
// the suites that need it are left out (cli/tests/CMakeLists.txt).
#ifndef KVX7_TESTS_CLI_TOOL_PROCESS_H
#define KVX7_TESTS_CLI_TOOL_PROCESS_H

#include <chrono>
#include <string>
#include <vector>

#include "serial/child_process.h"
#include "serial/test_files.h"
#ifndef _WIN32
#include "serial/simulator_process.h"
#endif

namespace kvx7::cli_test {

using kvx7::test::Outcome;

// Runs kvx7ctl with the arguments and an environment without any of the driver's variables
// (FTD2XX_VIRTUAL, FTD2XX_PORTS, FTD2XX_TRACE) or KVX7_SERIAL but those given as NAME=VALUE; input goes to
// its standard input. On Windows the tool's CR LF line ends are read as LF.
Outcome RunTool(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                const std::string& input = "");

#ifndef _WIN32
// kvx7ctl started and followed while it runs, with the environment RunTool gives it: wait
// for a text on its stderr, send it a signal as a terminal's Ctrl-C would, then collect the rest.
class ToolProcess : public kvx7::test::ChildProcess {
public:
    ToolProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});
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
    // Stops it where it is (SIGSTOP), as a controller that answers nothing for a while, and
    // lets it go on (SIGCONT).
    void Pause();
    void Resume();

private:
#ifndef _WIN32
    kvx7::test::SimulatorProcess process_;
#endif
};

using kvx7::test::ReadFile;
using kvx7::test::TempFolder;
using kvx7::test::WriteFile;
// The lines of a text, LF or CR LF line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace kvx7::cli_test

#endif  // KVX7_TESTS_CLI_TOOL_PROCESS_H
