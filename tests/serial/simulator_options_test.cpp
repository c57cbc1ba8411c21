// kvx7-sim as a person starts it: usage errors and their exit code, and the --memories file,
// checked at start and written after every change the controller keeps across power-off.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "KVX7_DLL64.h"
#include "serial/child_process.h"
#include "serial/simulator_process.h"
#include "serial/test_files.h"

namespace kvx7::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The exit codes kvx7-sim shares with kvx7ctl.
constexpr int kExitUsage = 1;
// For a well-formed command line whose memories file cannot be used, as distinct from a usage
// error.
constexpr int kExitFileError = 4;

// Runs kvx7-sim with the options to its end, for starts it must refuse; one that has not
// ended by itself within 10 s is killed and its exit code is -1.
Outcome RunToTheEnd(const std::vector<std::string>& options) {
    // The first word is both the program that execve starts and its argv[0]; the options follow
    // it.
    std::vector<std::string> words{KVX7_SIM_PATH};
    words.insert(words.end(), options.begin(), options.end());
    // The limit turns a simulator that wrongly starts serving into a failed exit code check
    // instead of a test that hangs.
    return ChildProcess(std::move(words)).Finish(std::chrono::seconds(10));
}

// ---- Usage errors ------------------------------------------------------------------------------

struct UsageCase {
    std::vector<std::string> options;
    // Sought anywhere in stderr. It is the option for most cases, but the offending word itself
    // for "xyz" and "stray".
    const char* named;  // what the message must name
};

class SimulatorUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(SimulatorUsage, ExitsOneWithTheToolsPrefixAndNothingServed) {
    const Outcome outcome = RunToTheEnd(GetParam().options);
    EXPECT_EQ(outcome.exitCode, kExitUsage);
    EXPECT_EQ(outcome.out, "") << "no ready line";
    EXPECT_THAT(outcome.err, StartsWith("kvx7-sim: "));
    EXPECT_THAT(outcome.err, HasSubstr(GetParam().named));
    EXPECT_THAT(outcome.err, EndsWith("\nRun with --help for more information.\n"));
}

// The two fault cases fail differently: "xyz" comes with --every, so the message must name the
// fault, while "bcc" stands without it and the message must name --faults.
INSTANTIATE_TEST_SUITE_P(
    BadArguments, SimulatorUsage,
    ::testing::Values(UsageCase{{"--bogus"}, "--bogus"}, UsageCase{{"--baud", "5"}, "--baud"},
                      UsageCase{{"--seed", "many"}, "--seed"}, UsageCase{{"--faults", "xyz", "--every", "2"}, "xyz"},
                      UsageCase{{"--faults", "bcc"}, "--faults"}, UsageCase{{"--chance", "2"}, "--chance"},
                      UsageCase{{"--memories"}, "--memories"}, UsageCase{{"stray"}, "stray"}));

TEST(SimulatorHelp, NamesTheProgramAndItsExitCodes) {
    const Outcome outcome = RunToTheEnd({"--help"});
    EXPECT_EQ(outcome.exitCode, 0);
    // Help that was asked for goes to stdout with exit code 0; a usage error puts its text on
    // stderr and leaves stdout empty.
    EXPECT_EQ(outcome.err, "");
    EXPECT_THAT(outcome.out, HasSubstr("Usage: kvx7-sim [OPTIONS]"));
    for (const char* line : {"  1  usage error", "  2  the pseudo-terminal or the serial device cannot be opened", "  4  file error"}) {
        EXPECT_THAT(outcome.out, HasSubstr(line));
    }
}

// ---- The memories file ---------------------------------------------------------------------------

// The names of what is in the folder.
std::vector<std::string> Names(const TempFolder& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields an empty list instead of an
    // exception. The order of the entries is unspecified, which matters once a test expects more
    // than one name.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path(), error)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Matches whole lines only: the newline put in front lets the first line match, and the one behind
// keeps "RAV 0001" from matching "RAV 00013". A last line without its newline is not found.
bool HasLine(const std::string& text, const std::string& line) { return ("\n" + text).find("\n" + line + "\n") != std::string::npos; }

// A simulator keeping its memories in a file, its pseudo-terminal opened through the library.
class WithMemories {
public:
    // The simulator member is built before this body runs and its constructor waits for the ready
    // line, so the path is known here. The port list must be set before KVX7_Open looks up
    // PTY00001.
    explicit WithMemories(const std::string& file) : simulator({"--memories", file}) {
        ::setenv("FTD2XX_VIRTUAL", "", 1);
        ::setenv("FTD2XX_PORTS", ("PTY00001=" + simulator.path()).c_str(), 1);
        // No open is tried when the simulator did not come up. A constructor cannot return a
        // failure, so each test checks this flag first.
        opened = !simulator.path().empty() && KVX7_Open(&handle, "PTY00001") == KVX7_OK;
    }
    // Runs before the members are destroyed, so the handle is closed while the simulator still
    // serves the other end.
    ~WithMemories() { Close(); }
    // The flag makes a second call do nothing, so a test may close early and leave the destructor
    // to run as usual.
    void Close() {
        if (opened) {
            KVX7_Close(handle);
            opened = false;
        }
    }
    // Output 2's averaging, written or read.
    KVX7_DWORD Averaging(KVX7_DWORD rw, KVX7_DWORD value = 0) {
        // Outputs count from 0, hence 1 for output 2. With rw 1 the value is sent, with rw 0 it is
        // overwritten by the one read. EXPECT is used because ASSERT needs a function that returns
        // void.
        EXPECT_EQ(KVX7_OutAverageTimes(handle, 1, rw, &value, 1), KVX7_OK);
        return value;
    }
    // The library takes a pointer, so the parameter's own address is passed. With 0, the line of
    // memory 00 is the one that changes in the file.
    void Save(KVX7_DWORD what) { EXPECT_EQ(KVX7_ExecMemSave(handle, &what, 1), KVX7_OK); }
    void Initialise(KVX7_DWORD what) { EXPECT_EQ(KVX7_ExecMemInitialize(handle, &what, 1), KVX7_OK); }

    // Declared first, so it is started before the handle is set and ended after everything else is
    // gone.
    SimulatorProcess simulator;
    FT_HANDLE handle = nullptr;
    bool opened = false;
};

struct RefusedPath {
    const char* name;
    // A function instead of a string, because the temporary folder exists only once the test runs.
    // The lambdas below capture nothing and so convert to this pointer.
    std::string (*path)(const TempFolder& folder);
    const char* reason;  // the operating system's words for it
};

class RefusedMemoriesPath : public ::testing::TestWithParam<RefusedPath> {};

TEST_P(RefusedMemoriesPath, IsRefusedAtStartWithTheReason) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    // Both entries are made for every case, so that a path function can build on either of them.
    ASSERT_EQ(::mkdir((folder / "a-folder").c_str(), 0700), 0);
    WriteFile(folder / "a-file", "text\n");
    const std::string path = GetParam().path(folder);
    const Outcome outcome = RunToTheEnd({"--memories", path});
    EXPECT_EQ(outcome.exitCode, kExitFileError);
    // The whole of stderr is compared, so the hint about --help that ends a usage error must not
    // appear here.
    EXPECT_EQ(outcome.err, "kvx7-sim: --memories " + path + ": " + GetParam().reason + "\n");
    EXPECT_EQ(outcome.out, "") << "no ready line";
}

// The last argument names each test after its case; GoogleTest needs these names to be unique and
// made of letters and digits. A missing parent folder and a file used as a parent are separate
// cases because the system reports them differently.
INSTANTIATE_TEST_SUITE_P(
    Paths, RefusedMemoriesPath,
    ::testing::Values(RefusedPath{"Folder", [](const TempFolder& f) { return f / "a-folder"; }, "Is a directory"},
                      RefusedPath{"MissingFolder", [](const TempFolder& f) { return f / "none/memories.txt"; }, "No such file or directory"},
                      RefusedPath{"FileAsFolder", [](const TempFolder& f) { return f / "a-file/memories.txt"; }, "Not a directory"},
                      RefusedPath{"NoFile", [](const TempFolder&) { return std::string("/dev/null"); }, "not a regular file"}),
    [](const ::testing::TestParamInfo<RefusedPath>& info) { return info.param.name; });

TEST(MemoriesFile, AFolderThatCannotBeWrittenIsRefusedAtStart) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind the superuser";
    }
    TempFolder folder;
    // Mode 0500 leaves the owner reading and searching but not writing, so the missing file cannot
    // be created in it.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0500), 0);
    const Outcome outcome = RunToTheEnd({"--memories", folder / "memories.txt"});
    EXPECT_EQ(outcome.exitCode, kExitFileError);
    EXPECT_EQ(outcome.err, "kvx7-sim: --memories " + (folder / "memories.txt") + ": Permission denied\n");
}

TEST(MemoriesFile, TextThatHoldsNoMemoriesIsRefusedAndKept) {
    TempFolder folder;
    const std::string file = folder / "memories.txt";
    WriteFile(file, "shopping list\n");
    const Outcome outcome = RunToTheEnd({"--memories", file});
    EXPECT_EQ(outcome.exitCode, kExitFileError);
    EXPECT_EQ(outcome.err, "kvx7-sim: --memories " + file + ": holds no setting memories this simulator can read\n");
    // A mistyped path must not cost the user a file that belongs to something else.
    EXPECT_EQ(ReadFile(file), "shopping list\n");
}

TEST(MemoriesFile, AMissingFileIsCreatedAtStart) {
    TempFolder folder;
    const std::string file = folder / "memories.txt";
    WithMemories controller(file);
    ASSERT_TRUE(controller.opened);
    // Nothing has been saved yet: the file is already there, with its header and active memory,
    // once the simulator is ready.
    EXPECT_THAT(ReadFile(file), StartsWith("kvx7-memories 1\nactive 00\n"));
}

TEST(MemoriesFile, EachSaveAndInitialiseIsInTheFileWhileTheSimulatorRuns) {
    TempFolder folder;
    const std::string file = folder / "memories.txt";
    WithMemories controller(file);
    ASSERT_TRUE(controller.opened);
    controller.Averaging(1, 13);
    // The controller works with 13 already while the file still holds 00000, which separates the
    // live setting from the saved one.
    EXPECT_EQ(controller.Averaging(0), 13u);
    EXPECT_TRUE(HasLine(ReadFile(file), "memory 00 4 RAV 00000")) << "a setting is kept only once saved";
    controller.Save(0);
    EXPECT_TRUE(HasLine(ReadFile(file), "memory 00 4 RAV 00013"));
    controller.Initialise(0);
    // Initialising resets the live setting too, not just the stored memory.
    EXPECT_EQ(controller.Averaging(0), 0u);
    EXPECT_TRUE(HasLine(ReadFile(file), "memory 00 4 RAV 00000")) << "an initialisation is kept";
    EXPECT_THAT(Names(folder), ::testing::ElementsAre("memories.txt")) << "no temporary file left beside it";
}

TEST(MemoriesFile, KilledAfterASaveTheNextStartHasTheMemory) {
    TempFolder folder;
    const std::string file = folder / "memories.txt";
    {
        WithMemories controller(file);
        ASSERT_TRUE(controller.opened);
        controller.Averaging(1, 11);
        controller.Save(0);
        controller.Close();
        // SIGKILL leaves the simulator no chance to write on its way out, so the 11 read back
        // later must have reached the file during the save.
        controller.simulator.Kill();
    }
    // The first simulator is gone by now; this one has its own pseudo-terminal, and the port list
    // is set again to point PTY00001 at it.
    WithMemories again(file);
    ASSERT_TRUE(again.opened);
    EXPECT_EQ(again.Averaging(0), 11u);
}

TEST(MemoriesFile, AnEmptyFileStartsWithTheDefaultsAndAHandWrittenOneIsLeftAsItIs) {
    TempFolder folder;
    const std::string file = folder / "memories.txt";
    // An empty file is accepted, unlike the foreign text above, and gets its header at start.
    WriteFile(file, "");
    {
        WithMemories controller(file);
        ASSERT_TRUE(controller.opened);
        EXPECT_EQ(controller.Averaging(0), 0u);
        EXPECT_THAT(ReadFile(file), StartsWith("kvx7-memories 1\n"));
    }
    // A partial file is enough: one setting, a # comment and no active line. The stored 5 is the
    // exponent, so 2^5 = 32 samples.
    const std::string written = "kvx7-memories 1\n# output 2 averages 2^5 samples\nmemory 00 4 RAV 00005\n";
    // Written after the block has ended the first simulator, so that nothing else writes to the
    // file at the same time.
    WriteFile(file, written);
    WithMemories controller(file);
    ASSERT_TRUE(controller.opened);
    EXPECT_EQ(controller.Averaging(0), 5u);
    EXPECT_EQ(ReadFile(file), written) << "nothing changed yet";
}

}  // namespace
}  // namespace kvx7::test
