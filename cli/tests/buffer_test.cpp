// measure and buffer. A recording outlives one run of the tool, so these run against kvx7-sim
// on a pseudo-terminal (FTD2XX_PORTS) where they need a controller that keeps its state; the
// rest use the virtual controller of the tool's own process (--sim), on Windows too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <memory>
#include <regex>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#endif

#include <nlohmann/json.hpp>

#include "svg_text.h"
#include "tool_process.h"

namespace kvx7::cli_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using Json = nlohmann::json;

// The signal the model measures stays below 0.9 in magnitude; with span 1 and offset 0 so
// does every value, well within decision min -10 and max 10: each output is judged Go.
void ExpectJudgedGo(const Json& output) {
    EXPECT_LT(std::fabs(output["value"].get<double>()), 0.9);
    EXPECT_EQ(output["high"], 0);
    EXPECT_EQ(output["go"], 1);
    EXPECT_EQ(output["low"], 0);
    EXPECT_EQ(output["ext-out1"], 0);  // High or Low
    EXPECT_EQ(output["ext-out2"], 0);  // no judge count threshold set
    EXPECT_EQ(output["alarm"], 0);
}

// The requests of a frame trace (FTD2XX_TRACE) that carry this command code ("RLA", "W").
std::vector<std::string> Requests(const std::string& trace, const std::string& code) {
    std::vector<std::string> found;
    for (const std::string& line : Lines(trace)) {
        if (line.find(" request ") != std::string::npos && line.find("#" + code) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}
// The three buffered data reads: normal RLA, rapid RLB, binary RLC.
bool AnyDataRequest(const std::string& trace) {
    return !Requests(trace, "RLA").empty() || !Requests(trace, "RLB").empty() || !Requests(trace, "RLC").empty();
}

TEST(Measure, ShowsBothOutputsWithTheirJudgements) {
    const Outcome json = RunTool({"--sim", "--json", "measure"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const Json reading = Json::parse(json.out);
    ASSERT_EQ(reading["outputs"].size(), 2u);
    ExpectJudgedGo(reading["outputs"]["1"]);
    ExpectJudgedGo(reading["outputs"]["2"]);

    const Outcome plain = RunTool({"--sim", "measure"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const std::vector<std::string> lines = Lines(plain.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("OUTPUT  VALUE +HIGH  GO  LOW  EXT1  EXT2  ALARM")));
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("OUT1    -?0\\.\\d{6} +0     1   0    0     0     0")));
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("OUT2    -?0\\.\\d{6} +0     1   0    0     0     0")));
}

// Unix seconds now, as the wall clock tells them.
double UnixNow() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

TEST(Measure, WatchingTakesTheReadingsAskedFor) {
    const double started = UnixNow();
    const Outcome json = RunTool({"--sim", "--json", "measure", "--count", "3", "--rate", "200"});
    const double ended = UnixNow();
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_EQ(lines.size(), 3u);
    double before = -1.0;
    double wallBefore = started - 0.001;  // "t" is rounded to milliseconds
    for (const std::string& line : lines) {
        const Json reading = Json::parse(line);
        EXPECT_GE(reading["time"].get<double>(), before);
        before = reading["time"].get<double>();
        // Each reading carries its wall-clock time, in Unix seconds, within the run.
        ASSERT_TRUE(reading["t"].is_number()) << line;
        EXPECT_GE(reading["t"].get<double>(), wallBefore);
        EXPECT_LE(reading["t"].get<double>(), ended + 0.001);
        wallBefore = reading["t"].get<double>();
        ExpectJudgedGo(reading["outputs"]["2"]);
    }

    const Outcome plain = RunTool({"--sim", "measure", "--watch", "--count", "2", "--rate", "200"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const std::vector<std::string> rows = Lines(plain.out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "    TIME          OUT1  H G L A          OUT2  H G L A");
    EXPECT_TRUE(std::regex_match(rows[1], std::regex(" +\\d+\\.\\d{3} +-?0\\.\\d{6}  0 1 0 0 +-?0\\.\\d{6}  0 1 0 0")));
}

#ifndef _WIN32
TEST(Measure, CtrlCEndsWatchingWithSuccess) {
    // Watching is meant to run until Ctrl-C: the readings so far are the result.
    ToolProcess tool({"--sim", "--json", "measure", "--watch", "--rate", "50"});
    ASSERT_TRUE(tool.started());
    ASSERT_TRUE(tool.WaitForOutput("}\n"));  // the first reading: watching has begun
    tool.Signal(SIGINT);
    const Outcome outcome = tool.Finish();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_THAT(Lines(outcome.out), Not(::testing::IsEmpty()));
    for (const std::string& line : Lines(outcome.out)) {
        EXPECT_TRUE(Json::accept(line)) << line;
    }
}
#endif

TEST(Buffer, FetchingWhatWasNeverRecordedIsRefusedBeforeAnyDataRequest) {
    // A fresh controller holds no points: the final data point is 0, and no range of points
    // is asked for, whatever the options say.
    struct Case {
        std::vector<std::string> options;
        std::string output;
    };
    const Case cases[] = {{{}, "OUT1"}, {{"--to", "10", "--form", "binary"}, "OUT1"}, {{"--from", "5", "--out", "2"}, "OUT2"}};
    TempFolder folder;
    const std::string trace = folder / "trace.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::vector<std::string> arguments{"--sim", "buffer", "fetch"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Outcome outcome = RunTool(arguments, {"FTD2XX_TRACE=" + trace});
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.err, "kvx7ctl: buffer fetch " + c.output + ": nothing is recorded (the final data point is 0)\n");
        EXPECT_EQ(outcome.out, "");
    }
    const std::string sent = ReadFile(trace);
    EXPECT_EQ(Requests(sent, "RLD").size(), 3u);  // the final data point, once a command
    EXPECT_FALSE(AnyDataRequest(sent)) << sent;
}

TEST(Buffer, StatusOfTheSecondOutputNamesIt) {
    const Outcome plain = RunTool({"--sim", "buffer", "status", "--out", "2"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out,
              "output            OUT2\n"
              "state             0 (stopped)\n"
              "recording         0\n"
              "final data point  0\n"
              "trigger count     0\n");
    const Outcome json = RunTool({"--sim", "--json", "buffer", "status", "--out", "2"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(Json::parse(json.out), Json::parse(R"({"out": "2", "state": 0, "state-name": "stopped", "recording": 0,
                                                    "final-data-point": 0, "trigger-count": 0})"));
    // The status is read at the output asked for: buffer-state, buffer-final-data-point and
    // buffer-trigger-count on OUT2's unit '4'.
    TempFolder folder;
    ASSERT_EQ(RunTool({"--sim", "buffer", "status", "--out", "2"}, {"FTD2XX_TRACE=" + folder / "trace.log"}).exitCode, 0);
    const std::string sent = ReadFile(folder / "trace.log");
    for (const std::string code : {"RTS", "RLD", "RLE"}) {
        SCOPED_TRACE(code);
        EXPECT_THAT(Requests(sent, code), Contains(HasSubstr("#" + code + "4")));
    }
}

TEST(Buffer, ATriggerPointBeyondTheStoreCountIsRefusedBeforeAnyWrite) {
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    // A fresh controller stores 1000 points with trigger point 1 (the model's defaults).
    const Case cases[] = {
        {{"--store-num", "100", "--trigger-point", "101"},
         "buffer configure: trigger point 101 is beyond the store count 100; --trigger-point must be at most --store-num"},
        {{"--trigger-point", "1001", "--rate", "2"},
         "buffer configure: trigger point 1001 is beyond the store count 1000 (held); --trigger-point must be at most --store-num"},
    };
    TempFolder folder;
    const std::string trace = folder / "trace.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments{"--sim", "buffer", "configure"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const Outcome outcome = RunTool(arguments, {"FTD2XX_TRACE=" + trace});
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.err, "kvx7ctl: " + c.message + "\n");
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_THAT(Requests(ReadFile(trace), "W"), ::testing::IsEmpty());

    // As many trigger points as points stored is within them.
    const Outcome fits = RunTool({"--sim", "--json", "buffer", "configure", "--store-num", "100", "--trigger-point", "100"});
    ASSERT_EQ(fits.exitCode, 0) << fits.err;
    EXPECT_EQ(Json::parse(fits.out)["buffer-trigger-point"], 100);
}

// ---- Per-point limit data -------------------------------------------------------------------

const std::string kLimitHeader = "point,upper-limit1,upper-limit2,lower-limit1,lower-limit2\n";

TEST(BufferLimits, GetWritesTheFourLimitsOfEveryStoredPointAsCsv) {
    // The model's defaults at every point: upper limits +0.5 and +0.8, lower -0.5 and -0.8.
    const std::string row = ",0.500000,0.800000,-0.500000,-0.800000\n";
    const Outcome three = RunTool({"--sim", "buffer", "limits", "get", "--from", "7", "--to", "9"});
    ASSERT_EQ(three.exitCode, 0) << three.err;
    EXPECT_EQ(three.out, kLimitHeader + "7" + row + "8" + row + "9" + row);

    // By default the points a recording stores (1000 on a fresh controller), into a file.
    TempFolder folder;
    const std::string file = folder / "limits.csv";
    const Outcome all = RunTool({"--sim", "buffer", "limits", "get", "-o", file});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(all.out, "limit data: 1000 points (points 1 to 1000) written to " + file + "\n");
    const std::vector<std::string> lines = Lines(ReadFile(file));
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_EQ(lines[1000], "1000" + row.substr(0, row.size() - 1));

    const Outcome one = RunTool({"--sim", "--json", "buffer", "limits", "get", "--from", "96000", "--to", "96000"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(Json::parse(one.out), Json::parse(R"({"from": 96000, "to": 96000, "points": 1, "csv": null, "upper-limit1": [0.5],
                                                   "upper-limit2": [0.8], "lower-limit1": [-0.5], "lower-limit2": [-0.8]})"));
}

TEST(BufferLimits, SetRefusesAnInvalidFileWholeWithoutSendingAnything) {
    struct BadFile {
        std::string text;
        std::string problem;
    };
    const BadFile cases[] = {
        {"", "holds no header (point,upper-limit1,...)"},
        {"point,upper-limit1\n", "holds no points"},
        {"value,upper-limit1\n1,0.5\n", "line 1: the header is point and one or more of"},
        {"point\n1\n", "line 1: the header is point and one or more of"},
        {"point,upper-limit3\n1,0.5\n", "line 1: no limit data 'upper-limit3'"},
        {"point,lower-limit1,lower-limit1\n1,0.5,0.5\n", "line 1: 'lower-limit1' is given twice"},
        {"point,upper-limit1\n1,0.5\n2,0.5,0.6\n", "line 3: 3 fields where the header has 2"},
        {"point,upper-limit1\n0,0.5\n", "line 2: point '0' is not a point 1 to 96000"},
        {"point,upper-limit1\n96001,0.5\n", "line 2: point '96001' is not a point 1 to 96000"},
        {"point,upper-limit1\n1.5,0.5\n", "line 2: point '1.5' is not a point 1 to 96000"},
        {"point,upper-limit1\n5,0.5\n7,0.5\n", "line 3: point 7 where point 6 comes next (the points run on one by one)"},
        {"point,upper-limit1\n5,0.5\n4,0.5\n", "line 3: point 4 where point 6 comes next"},
        {"point,upper-limit1\n1,high\n", "line 2: upper-limit1 'high' is not a number with at most six decimals"},
        {"point,upper-limit1\n1,0.1234567\n", "line 2: upper-limit1 '0.1234567' is not a number with at most six decimals"},
        {"point,upper-limit1\n1,\n", "line 2: upper-limit1 '' is not a number with at most six decimals"},
        {"point,lower-limit2\n1,-1000\n", "line 2: lower-limit2 -1000 is outside -999.999999 to 999.999999"},
        // One bad value spoils the whole file, the good lines before it included.
        {"point,upper-limit1,lower-limit1\n1,0.5,-0.5\n2,0.5,-0.5\n3,0.5,1000.0\n", "line 4: lower-limit1 1000.0 is outside -999.999999 to 999.999999"},
    };
    TempFolder folder;
    const std::string file = folder / "limits.csv";
    const std::string trace = folder / "trace.log";
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.problem);
        WriteFile(file, c.text);
        const Outcome outcome = RunTool({"--sim", "buffer", "limits", "set", file}, {"FTD2XX_TRACE=" + trace});
        EXPECT_EQ(outcome.exitCode, 4);
        EXPECT_THAT(outcome.err, StartsWith("kvx7ctl: buffer limits set: " + file + ": " + c.problem));
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_THAT(Lines(ReadFile(trace)), Not(Contains(HasSubstr(" request "))));

    const Outcome missing = RunTool({"--sim", "buffer", "limits", "set", folder / "missing.csv"});
    EXPECT_EQ(missing.exitCode, 4);
    EXPECT_EQ(missing.err, "kvx7ctl: buffer limits set: " + folder / "missing.csv" + ": " + std::generic_category().message(ENOENT) + "\n");
    const Outcome folderGiven = RunTool({"--sim", "buffer", "limits", "set", folder / ""});
    EXPECT_EQ(folderGiven.exitCode, 4);
    EXPECT_EQ(folderGiven.err, "kvx7ctl: buffer limits set: " + folder / "" + ": " + std::generic_category().message(EISDIR) + "\n");

    // A file to write is checked before anything is sent, too.
    const Outcome unwritable = RunTool({"--sim", "buffer", "limits", "get", "-o", folder / "no-such-folder/limits.csv"}, {"FTD2XX_TRACE=" + trace});
    EXPECT_EQ(unwritable.exitCode, 4);
    EXPECT_EQ(unwritable.err, "kvx7ctl: buffer limits get: " + folder / "no-such-folder/limits.csv" + ": " +
                                  std::generic_category().message(ENOENT) + "\n");
    EXPECT_THAT(Lines(ReadFile(trace)), Not(Contains(HasSubstr(" request "))));
}

TEST(BufferLimits, SetWritesEachColumnGivenInOneRequest) {
    // From standard input, CR LF line ends as a spreadsheet writes them, two of the four sets.
    TempFolder folder;
    const std::string trace = folder / "trace.log";
    const Outcome outcome = RunTool({"--sim", "buffer", "limits", "set", "-"}, {"FTD2XX_TRACE=" + trace},
                                    "point,lower-limit2,upper-limit1\r\n10,-1.25,+2\r\n11,-000.000001,999.999999\r\n12,0,.5\r\n");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "limit data: lower-limit2, upper-limit1 written at 3 points (points 10 to 12)\n");
    // Lower limit 2 is WLY, upper limit 1 WHZ: points 10 to 12 as five digits each, then the
    // values as the controller's 11-character decimal texts.
    const std::string sent = ReadFile(trace);
    EXPECT_THAT(Requests(sent, "WLY"), ElementsAre(HasSubstr("#WLY00001000012-001.250000-000.000001+000.000000")));
    EXPECT_THAT(Requests(sent, "WHZ"), ElementsAre(HasSubstr("#WHZ00001000012+002.000000+999.999999+000.500000")));
    EXPECT_TRUE(Requests(sent, "WHY").empty());
    EXPECT_TRUE(Requests(sent, "WLZ").empty());

    const Outcome json = RunTool({"--sim", "--json", "buffer", "limits", "set", "-"}, {}, "point,upper-limit2\n1,0.25\n");
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(Json::parse(json.out), Json::parse(R"({"from": 1, "to": 1, "points": 1, "limits": ["upper-limit2"]})"));
}

// The long reads draw a bar of 30 on stderr with --progress (or a terminal), redrawn after
// every request of 1000 points: "LABEL [###...   ] P% DONE/TOTAL points".
std::string Bar(const std::string& label, std::size_t done, std::size_t total) {
    const std::size_t filled = done * 30 / total;
    return label + " [" + std::string(filled, '#') + std::string(30 - filled, ' ') + "] " + std::to_string(done * 100 / total) + "% " +
           std::to_string(done) + "/" + std::to_string(total) + " points";
}

TEST(Progress, LimitDataReadsShowTheirProgressWhenAskedAndOnlyThen) {
    TempFolder folder;
    const std::string csv = folder / "limits.csv";
    const std::string backup = folder / "backup.json";
    // Points 1 to 2500 of four sets: three requests a set (1000, 1000, 500).
    std::string limits;
    for (std::size_t done : {1000, 2000, 2500, 3500, 4500, 5000, 6000, 7000, 7500, 8500, 9500, 10000}) {
        limits += "\r" + Bar("buffer limits get", done, 10000);
    }
    limits += "\n";
    std::string everything;
    for (std::size_t done = 1000; done <= 384000; done += 1000) {
        everything += "\r" + Bar("backup limit data", done, 384000);
    }
    everything += "\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    const Case cases[] = {
        {{"--sim", "buffer", "limits", "get", "--to", "2500", "--progress", "-o", csv}, limits},
        {{"--sim", "-q", "buffer", "limits", "get", "--to", "2500", "--progress", "-o", csv}, limits},
        {{"--sim", "buffer", "limits", "get", "--to", "2500", "-o", csv}, ""},
        {{"--sim", "--json", "buffer", "limits", "get", "--to", "2500", "-o", csv}, ""},
        {{"--sim", "backup", "--limits", "--progress", backup}, everything},
        {{"--sim", "backup", "--limits", backup}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Outcome outcome = RunTool(c.arguments);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.err, c.err);
    }
}

// ---- Against kvx7-sim (Linux) -------------------------------------------------------------
#ifndef _WIN32

class SimulatedController : public ::testing::Test {
protected:
    void SetUp() override {
        simulator_ = std::make_unique<Simulator>(SimulatorOptions());
        ASSERT_FALSE(simulator_->path().empty()) << "kvx7-sim did not start";
    }
    virtual std::vector<std::string> SimulatorOptions() const { return {}; }

    std::vector<std::string> Arguments(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"--serial", "SIM00001"});
        return arguments;
    }
    std::vector<std::string> Environment() const { return {"FTD2XX_PORTS=SIM00001=" + simulator_->path()}; }
    Outcome Tool(std::vector<std::string> arguments) const { return RunTool(Arguments(std::move(arguments)), Environment()); }
    Json ToolJson(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), "--json");
        const Outcome outcome = Tool(arguments);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        return Json::parse(outcome.out, nullptr, false);
    }
    // Records this many points (every sample, stopping by itself) and waits for the end.
    void Record(uint32_t points = 1500) const {
        const Json configured = ToolJson({"buffer", "configure", "--store-num", std::to_string(points), "--rate", "0", "--self-stop", "1"});
        ASSERT_EQ(configured["buffer-store-num"], points);
        ASSERT_EQ(configured["buffering-rate"], 0);
        ASSERT_EQ(Tool({"buffer", "start"}).exitCode, 0);
        const Json status = ToolJson({"buffer", "status", "--wait"});
        ASSERT_EQ(status["state"], 3);
        ASSERT_EQ(status["state-name"], "stopped by itself");
        ASSERT_EQ(status["recording"], 0);
        ASSERT_EQ(status["final-data-point"], points);
        ASSERT_EQ(status["trigger-count"], 1);  // the start is the trigger
    }

    std::unique_ptr<Simulator> simulator_;
    TempFolder folder_;
};

TEST_F(SimulatedController, ALaserSwitchedOffRaisesTheAlarmOfItsOutputOnly) {
    ASSERT_EQ(Tool({"set", "head-laser-off", "1", "--head", "A"}).exitCode, 0);
    const Json reading = ToolJson({"measure"});
    const Json& first = reading["outputs"]["1"];
    EXPECT_EQ(first["value"], -999.999999);
    EXPECT_EQ(first["alarm"], 1);
    EXPECT_EQ(first["high"], 0);
    EXPECT_EQ(first["go"], 0);
    EXPECT_EQ(first["low"], 0);
    ExpectJudgedGo(reading["outputs"]["2"]);
    EXPECT_EQ(ToolJson({"get", "alarm-state"}), Json::parse(R"({"alarm-state": {"1": 1, "2": 0}})"));
}

TEST_F(SimulatedController, ARecordingFetchesIdenticallyInEveryFormAndChunkSize) {
    Record();
    const std::string normal = folder_ / "normal.csv";
    const Outcome fetched = Tool({"buffer", "fetch", "-o", normal, "--svg", folder_ / "plot.svg"});
    ASSERT_EQ(fetched.exitCode, 0) << fetched.err;
    EXPECT_EQ(fetched.out, "OUT1: 1500 points (points 1 to 1500, normal) written to " + normal + "\nplot written to " + folder_ / "plot.svg" + "\n");
    EXPECT_EQ(fetched.err, "");  // no progress bar unless stderr is a terminal

    const std::vector<std::string> lines = Lines(ReadFile(normal));
    ASSERT_EQ(lines.size(), 1501u);
    EXPECT_EQ(lines[0], "point,value");
    const std::regex row("(\\d+),(-?\\d+\\.\\d{6})");
    for (std::size_t point = 1; point < lines.size(); ++point) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[point], match, row)) << lines[point];
        EXPECT_EQ(match[1], std::to_string(point));
        EXPECT_LT(std::fabs(std::stod(match[2])), 0.9);
    }

    const std::vector<std::vector<std::string>> others = {
        {"--form", "binary", "--chunk", "64"},
        {"--form", "rapid", "--chunk", "999"},
        {"--form", "normal", "--chunk", "1"},
        {"--form", "rapid", "--chunk", "99999"},
    };
    for (const auto& options : others) {
        SCOPED_TRACE(testing::PrintToString(options));
        std::vector<std::string> arguments{"buffer", "fetch"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const Outcome outcome = Tool(arguments);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.out, ReadFile(normal));
    }

    const Outcome part = Tool({"buffer", "fetch", "--form", "binary", "--from", "1001", "--to", "1010"});
    ASSERT_EQ(part.exitCode, 0) << part.err;
    std::string expected = "point,value\n";
    for (std::size_t point = 1001; point <= 1010; ++point) {
        expected += lines[point] + "\n";
    }
    EXPECT_EQ(part.out, expected);

    // One point is "1 point".
    const std::string single = folder_ / "single.csv";
    const Outcome one = Tool({"buffer", "fetch", "--from", "1500", "--to", "1500", "-o", single});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.out, "OUT1: 1 point (point 1500, normal) written to " + single + "\n");
    EXPECT_EQ(ReadFile(single), "point,value\n" + lines[1500] + "\n");
}

TEST_F(SimulatedController, PointsOutsideTheRecordingAreRefusedNamingTheRecordedRange) {
    Record(1500);
    struct Case {
        std::vector<std::string> options;
        std::string message;
    };
    const Case cases[] = {
        {{"--from", "1500", "--to", "1501"}, "buffer fetch OUT1: points 1500 to 1501 run past the recorded points; the buffer holds points 1 to 1500"},
        {{"--to", "99999", "--form", "rapid"}, "buffer fetch OUT1: points 1 to 99999 run past the recorded points; the buffer holds points 1 to 1500"},
        {{"--from", "1501", "--out", "2"}, "buffer fetch OUT2: point 1501 is not recorded; the buffer holds points 1 to 1500"},
        {{"--from", "2000", "--to", "2000"}, "buffer fetch OUT1: point 2000 is not recorded; the buffer holds points 1 to 1500"},
    };
    const std::string trace = folder_ / "trace.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments{"buffer", "fetch"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        std::vector<std::string> environment = Environment();
        environment.push_back("FTD2XX_TRACE=" + trace);
        const Outcome outcome = RunTool(Arguments(arguments), environment);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.err, "kvx7ctl: " + c.message + "\n");
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_FALSE(AnyDataRequest(ReadFile(trace)));
}

TEST_F(SimulatedController, FetchWithJsonSaysWhatWasWrittenHowManyPointsAndWhere) {
    Record(300);
    const std::string csv = folder_ / "values.csv";
    const std::string svg = folder_ / "values.svg";
    const Json written = ToolJson({"buffer", "fetch", "--out", "2", "--form", "rapid", "--from", "101", "-o", csv, "--svg", svg});
    EXPECT_EQ(written, Json::parse(R"({"out": "2", "form": "rapid", "requested": {"from": 101, "to": 300}, "from": 101, "to": 300,
                                      "points": 200, "complete": true, "csv": ")" + csv + R"(", "svg": ")" + svg + R"("})"));
    EXPECT_EQ(Lines(ReadFile(csv)).size(), 201u);
    EXPECT_THAT(ReadFile(svg), EndsWith("</svg>\n"));

    // To standard output the values come in the JSON itself, the same as the CSV holds.
    const Json values = ToolJson({"buffer", "fetch", "--out", "2", "--from", "101"});
    EXPECT_EQ(values["csv"], nullptr);
    ASSERT_EQ(values["values"].size(), 200u);
    const std::vector<std::string> lines = Lines(ReadFile(csv));
    for (std::size_t i = 0; i < 200; ++i) {
        EXPECT_EQ(lines[i + 1], std::to_string(101 + i) + "," + [&] {
            std::ostringstream text;
            text << std::fixed;
            text.precision(6);
            text << values["values"][i].get<double>();
            return text.str();
        }());
    }
}

TEST_F(SimulatedController, LimitDataSetThenGetGivesTheFilesValuesBack) {
    WriteFile(folder_ / "limits.csv", "point,upper-limit2,lower-limit1\n2,1.5,-0.25\n3,-0.000001,-999.999999\n");
    const Outcome set = Tool({"buffer", "limits", "set", folder_ / "limits.csv"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    const Outcome got = Tool({"buffer", "limits", "get", "--to", "4"});
    ASSERT_EQ(got.exitCode, 0) << got.err;
    EXPECT_EQ(got.out, kLimitHeader +
                           "1,0.500000,0.800000,-0.500000,-0.800000\n"
                           "2,0.500000,1.500000,-0.250000,-0.800000\n"
                           "3,0.500000,-0.000001,-999.999999,-0.800000\n"
                           "4,0.500000,0.800000,-0.500000,-0.800000\n");
}

TEST_F(SimulatedController, ThePlotDrawsThePointsBetweenItsAxes) {
    Record();
    const std::string svg = folder_ / "plot.svg";
    ASSERT_EQ(Tool({"buffer", "fetch", "--out", "2", "--to", "600", "-o", folder_ / "values.csv", "--svg", svg}).exitCode, 0);
    const std::string plot = ReadFile(svg);
    EXPECT_THAT(plot, StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_THAT(plot, EndsWith("</svg>\n"));
    EXPECT_THAT(plot, HasSubstr("SIM00001 OUT2, points 1 to 600 (normal)"));
    // Fewer points than twice the plot's width: one vertex a point, left to right.
    const auto vertices = Vertices(plot);
    ASSERT_EQ(vertices.size(), 600u);
    EXPECT_TRUE(std::is_sorted(vertices.begin(), vertices.end()));

    // More: each pixel column keeps its lowest and highest value, so the extremes of the
    // whole recording still reach the top and the bottom of the plot area.
    ASSERT_EQ(Tool({"buffer", "fetch", "--out", "2", "-o", folder_ / "values.csv", "--svg", svg}).exitCode, 0);
    const auto all = Vertices(ReadFile(svg));
    ASSERT_FALSE(all.empty());
    EXPECT_LT(all.size(), 1500u);
    const auto [top, bottom] = std::minmax_element(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const auto [left, right] = std::minmax_element(all.begin(), all.end());
    // The y axis is the axis line that runs straight down.
    std::vector<std::string_view> yAxis;
    for (const std::string_view axis : Elements(plot, "<line class=\"axis\"")) {
        if (Attribute(axis, "x1") == Attribute(axis, "x2")) {
            yAxis.push_back(axis);
        }
    }
    ASSERT_EQ(yAxis.size(), 1u);
    EXPECT_DOUBLE_EQ(top->second, std::stod(Attribute(yAxis[0], "y1")));     // the y axis runs from the top ...
    EXPECT_DOUBLE_EQ(bottom->second, std::stod(Attribute(yAxis[0], "y2")));  // ... to the bottom of the plot area
    EXPECT_DOUBLE_EQ(left->first, std::stod(Attribute(yAxis[0], "x1")));
    EXPECT_GT(right->first, left->first);
}

TEST_F(SimulatedController, AProgressBarIsDrawnOnRequest) {
    Record();
    const Outcome outcome = Tool({"buffer", "fetch", "--progress", "-o", folder_ / "values.csv"});
    ASSERT_EQ(outcome.exitCode, 0);
    // 1000 points a request: a 30-character bar after each.
    const std::string label = "\rbuffer fetch OUT1 (normal) [";
    EXPECT_EQ(outcome.err, label + std::string(20, '#') + std::string(10, ' ') + "] 66% 1000/1500 points" + label + std::string(30, '#') +
                               "] 100% 1500/1500 points\n");
}

TEST_F(SimulatedController, StopEndsARecordingThatDoesNotStopByItself) {
    ToolJson({"buffer", "configure", "--store-num", "100", "--self-stop", "0"});
    const Json started = ToolJson({"buffer", "start"});
    EXPECT_EQ(started["out"], "1");
    EXPECT_EQ(started["recording"], 1);
    EXPECT_EQ(started["state"], 2);  // storing: the start is the trigger
    const Json running = ToolJson({"buffer", "status"});
    EXPECT_EQ(running["recording"], 1);
    const Json stopped = ToolJson({"buffer", "stop"});
    EXPECT_EQ(stopped["state"], 0);
    EXPECT_EQ(stopped["state-name"], "stopped");
    EXPECT_EQ(stopped["recording"], 0);
    EXPECT_GE(stopped["final-data-point"], 1);
    EXPECT_LE(stopped["final-data-point"], 100);

    const Outcome plain = Tool({"buffer", "status"});
    EXPECT_THAT(plain.out, StartsWith("output            OUT1\nstate             0 (stopped)\nrecording         0\nfinal data point  "));
}

// buffer start --wait --progress: the points recorded so far, to the last one stored.
TEST_F(SimulatedController, WaitingForARecordingShowsThePointsRecordedSoFar) {
    ToolJson({"buffer", "configure", "--store-num", "1500", "--rate", "0", "--self-stop", "1"});
    const Outcome shown = Tool({"buffer", "start", "--wait", "--progress"});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    ASSERT_THAT(shown.err, StartsWith("buffer start: waiting until the recording stops (Ctrl-C ends the wait, not the recording)\n\r"));
    EXPECT_THAT(shown.err, EndsWith("\r" + Bar("buffer start recorded", 1500, 1500) + "\n"));
    EXPECT_THAT(shown.out, StartsWith("output            OUT1\nstate             3 (stopped by itself)\n"));

    const Outcome plain = Tool({"buffer", "start", "--wait"});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.err, "buffer start: waiting until the recording stops (Ctrl-C ends the wait, not the recording)\n");
}

// A port that vanishes while the tool works on it: the message says the device has gone.
TEST_F(SimulatedController, APortThatVanishesSaysTheDeviceHasGone) {
    ToolJson({"buffer", "configure", "--store-num", "100", "--self-stop", "0"});
    ASSERT_EQ(Tool({"buffer", "start"}).exitCode, 0);
    ToolProcess tool(Arguments({"buffer", "status", "--wait"}), Environment());
    ASSERT_TRUE(tool.started());
    ASSERT_TRUE(tool.WaitForError("buffer status: waiting until the recording stops"));
    simulator_->Kill();
    const Outcome outcome = tool.Finish(std::chrono::seconds(20));
    EXPECT_EQ(outcome.exitCode, 3);
    const std::vector<std::string> lines = Lines(outcome.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines.back(), StartsWith("kvx7ctl: buffer status "));
    EXPECT_THAT(lines.back(), EndsWith(": FT_IO_ERROR (4): the device has gone (unplugged, or its simulator ended)"));
}

TEST_F(SimulatedController, CtrlCDuringStartWaitLeavesTheRecordingRunningAndExits130) {
    ToolJson({"buffer", "configure", "--store-num", "100", "--self-stop", "0"});
    ToolProcess tool(Arguments({"buffer", "start", "--wait"}), Environment());
    ASSERT_TRUE(tool.started());
    ASSERT_TRUE(tool.WaitForError("buffer start: waiting until the recording stops (Ctrl-C ends the wait, not the recording)\n"));
    tool.Signal(SIGINT);
    const Outcome outcome = tool.Finish();
    EXPECT_EQ(outcome.exitCode, 130);
    EXPECT_THAT(outcome.err, EndsWith("kvx7ctl: buffer start: interrupted; the recording goes on (buffer stop ends it)\n"));
    EXPECT_THAT(outcome.out, StartsWith("output            OUT1\nstate             2 (storing)\nrecording         1\n"));
    // It does go on.
    const Json status = ToolJson({"buffer", "status"});
    EXPECT_EQ(status["recording"], 1);
    EXPECT_EQ(status["state"], 2);
}

TEST_F(SimulatedController, ConfigureWritesOnlyTheOptionsGivenAndShowsThemAll) {
    const Json configured = ToolJson({"buffer", "configure", "--sampling-cycle", "4", "--type", "1", "--trigger-point", "50",
                                      "--trigger-delay", "100000000", "--event-condition-2", "7"});
    const Json expected = Json::parse(R"({
        "cmn-sampling-cycle": 4, "buffering-mode": 0, "buffering-type": 1, "buffering-rate": 0,
        "buffer-store-num": 1000, "buffer-sample-trigger-store-num": 1, "buffer-trigger-point": 50,
        "buffer-trigger-delay": 100000000, "buffer-event-condition": {"1": 0, "2": 7}, "buffer-self-stop": 1})");
    EXPECT_EQ(configured, expected);
    EXPECT_EQ(ToolJson({"buffer", "configure"}), expected);
}

// Replies paced at 38 400 baud: 200 points of the normal form take about half a second, time
// enough to unplug the controller between two chunks.
class PacedSimulatedController : public SimulatedController {
protected:
    std::vector<std::string> SimulatorOptions() const override { return {"--pacing", "--baud", "38400"}; }
};

TEST_F(PacedSimulatedController, AFailedFetchKeepsThePointsReadBeforeIt) {
    Record(600);
    const std::string csv = folder_ / "values.csv";
    ToolProcess tool(Arguments({"buffer", "fetch", "--chunk", "200", "--progress", "-o", csv}), Environment());
    ASSERT_TRUE(tool.started());
    // The first chunk is in; the controller goes away during the second.
    ASSERT_TRUE(tool.WaitForError("200/600 points"));
    simulator_->Kill();
    const Outcome outcome = tool.Finish();
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_THAT(outcome.err, HasSubstr("kvx7ctl: buffer fetch OUT1 points 201 to 400 (KVX7_GetBufferDataNormal): "));
    EXPECT_THAT(outcome.err, EndsWith("; points 1 to 200 written to " + csv + "\n"));
    EXPECT_EQ(outcome.out, "");
    const std::vector<std::string> lines = Lines(ReadFile(csv));
    ASSERT_EQ(lines.size(), 201u);
    EXPECT_EQ(lines[0], "point,value");
    for (std::size_t point = 1; point <= 200; ++point) {
        EXPECT_THAT(lines[point], StartsWith(std::to_string(point) + ","));
    }
}

TEST_F(PacedSimulatedController, CtrlCDuringAFetchKeepsThePointsReadAndExits130) {
    Record(600);
    const std::string csv = folder_ / "values.csv";
    ToolProcess tool(Arguments({"buffer", "fetch", "--chunk", "200", "--progress", "-o", csv}), Environment());
    ASSERT_TRUE(tool.started());
    ASSERT_TRUE(tool.WaitForError("200/600 points"));  // the first chunk is in, the second on its way
    tool.Signal(SIGINT);
    const Outcome outcome = tool.Finish();
    EXPECT_EQ(outcome.exitCode, 130);
    // The fetch ends after the chunk in hand: the first (when Ctrl-C came as its progress was
    // shown) or the second, never part of one nor the whole recording; the CSV holds what the
    // message says.
    std::smatch kept;
    const std::string err = outcome.err;
    ASSERT_TRUE(std::regex_search(err, kept, std::regex("kvx7ctl: buffer fetch OUT1: interrupted; points 1 to (200|400) written to (.*)\n$")))
        << err;
    EXPECT_EQ(kept[2].str(), csv);
    const std::size_t points = std::stoul(kept[1].str());
    const std::vector<std::string> lines = Lines(ReadFile(csv));
    ASSERT_EQ(lines.size(), points + 1);
    for (std::size_t point = 1; point <= points; ++point) {
        EXPECT_THAT(lines[point], StartsWith(std::to_string(point) + ","));
    }
}

// Replies paced at the controller's own 921 600 baud: a request of 1000 points of the normal
// form takes 0.12 s on the wire, 12 000 points 1.4 s.
class WireRateSimulatedController : public SimulatedController {
protected:
    std::vector<std::string> SimulatorOptions() const override { return {"--pacing"}; }
};

TEST_F(WireRateSimulatedController, RetriesCarryAFetchThroughAControllerThatStalls) {
    Record(12000);
    const std::string clean = folder_ / "clean.csv";
    const Outcome reference = Tool({"buffer", "fetch", "--form", "normal", "-o", clean});
    ASSERT_EQ(reference.exitCode, 0) << reference.err;

    // The controller stalls for 1.5 s a third into the fetch. A chunk's read gives up after
    // the 1 s timeout; the retry goes out while the controller is still stopped and is
    // answered once it goes on, behind the rest of the reply the first attempt gave up on.
    // A retry that took that rest for its own reply would fail at once, and so would the
    // next ones, each reading what the one before had asked for.
    const std::string csv = folder_ / "stalled.csv";
    const std::string trace = folder_ / "trace.log";
    std::vector<std::string> environment = Environment();
    environment.push_back("FTD2XX_TRACE=" + trace);
    ToolProcess tool(Arguments({"--timeout", "1000", "--retries", "3", "buffer", "fetch", "--form", "normal", "--progress", "-o", csv}),
                     environment);
    ASSERT_TRUE(tool.started());
    ASSERT_TRUE(tool.WaitForError("4000/12000 points"));
    simulator_->Pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    simulator_->Resume();
    const Outcome outcome = tool.Finish(std::chrono::seconds(60));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::string fetched = ReadFile(csv);
    EXPECT_TRUE(fetched == ReadFile(clean)) << "the CSV of " << Lines(fetched).size() << " lines differs from the clean fetch's";
    EXPECT_GT(Requests(ReadFile(trace), "RLA").size(), 12u) << "the stall made a chunk's read fail and be sent again";
}

#endif  // _WIN32

}  // namespace
}  // namespace kvx7::cli_test
