// kvx7ctl and kvx7-sim as child processes of the tests: the tool run to its end with its
// output and exit code captured, the simulator kept running for the length of a test.
#ifndef KVX7_TESTS_CLI_TOOL_PROCESS_H
#define KVX7_TESTS_CLI_TOOL_PROCESS_H

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "serial/simulator_process.h"

namespace kvx7::cli_test {

struct Outcome {
    int exitCode = -1;  // -1: did not run or did not exit normally
    std::string out;
    std::string err;
};

// Runs kvx7ctl with the arguments and an environment without any of the driver's variables
// (FTD2XX_VIRTUAL, FTD2XX_PORTS, FTD2XX_TRACE) but those given as NAME=VALUE; input goes to
// its standard input.
Outcome RunTool(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                const std::string& input = "");

// kvx7-sim on a pseudo-terminal, started for a test and ended with it.
using Simulator = ::kvx7::test::SimulatorProcess;

// A folder of its own for a test's files, removed afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
std::vector<std::string> Lines(const std::string& text);

}  // namespace kvx7::cli_test

#endif  // KVX7_TESTS_CLI_TOOL_PROCESS_H
