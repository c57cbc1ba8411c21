// measure and buffer. A recording outlives one run of the tool, so these run against kvx7-sim
// on a pseudo-terminal (FTD2XX_PORTS) where they need a controller that keeps its state.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tool_process.h"

namespace kvx7::cli_test {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

// The signal the model measures stays below 0.9 in magnitude; with span 1 and offset 0 so
// does every value, well within decision min -10 and max 10: each output is judged Go.
void ExpectJudgedGo(const Json& output) {
    // This bound also rules out the -999.999999 that an output in alarm shows, so a reading
    // without a valid measurement fails here as well as at the alarm check.
    EXPECT_LT(std::fabs(output["value"].get<double>()), 0.9);
    EXPECT_EQ(output["high"], 0);
    EXPECT_EQ(output["go"], 1);
    EXPECT_EQ(output["low"], 0);
    EXPECT_EQ(output["ext-out1"], 0);  // High or Low
    EXPECT_EQ(output["ext-out2"], 0);  // no judge count threshold set
    EXPECT_EQ(output["alarm"], 0);
}

// The JSON and the plain form come from separate runs with separate readings, so the plain rows
// are matched by pattern and not against the JSON values.
TEST(Measure, ShowsBothOutputsWithTheirJudgements) {
    const Outcome json = RunTool({"--sim", "--json", "measure"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const Json reading = Json::parse(json.out);
    // Fatal, because the lookups of "1" and "2" below need both outputs to be there.
    ASSERT_EQ(reading["outputs"].size(), 2u);
    ExpectJudgedGo(reading["outputs"]["1"]);
    ExpectJudgedGo(reading["outputs"]["2"]);

    const Outcome plain = RunTool({"--sim", "measure"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const std::vector<std::string> lines = Lines(plain.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("OUTPUT  VALUE +HIGH  GO  LOW  EXT1  EXT2  ALARM")));
    // regex_match has to cover the whole line, so an extra column would fail. The gap after the
    // value is flexible because a minus sign changes the width, and the single 0 before the point
    // follows from the magnitude below 0.9.
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("OUT1    -?0\\.\\d{6} +0     1   0    0     0     0")));
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("OUT2    -?0\\.\\d{6} +0     1   0    0     0     0")));
}

// --count makes measure repeat even without --watch, and --watch with --count ends by itself. In
// JSON each reading is an object on its own line, so the output is parsed line by line and not as
// one array.
TEST(Measure, WatchingTakesTheReadingsAskedFor) {
    const Outcome json = RunTool({"--sim", "--json", "measure", "--count", "3", "--rate", "200"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_EQ(lines.size(), 3u);
    // Below any time a reading can have, so the first comparison passes. After that each time may
    // equal the previous one but not go back.
    double before = -1.0;
    for (const std::string& line : lines) {
        const Json reading = Json::parse(line);
        EXPECT_GE(reading["time"].get<double>(), before);
        before = reading["time"].get<double>();
        ExpectJudgedGo(reading["outputs"]["2"]);
    }

    const Outcome plain = RunTool({"--sim", "measure", "--watch", "--count", "2", "--rate", "200"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const std::vector<std::string> rows = Lines(plain.out);
    // One header line and two readings; the header is not repeated while watching.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "    TIME          OUT1  H G L A          OUT2  H G L A");
    EXPECT_TRUE(std::regex_match(rows[1], std::regex(" +\\d+\\.\\d{3} +-?0\\.\\d{6}  0 1 0 0 +-?0\\.\\d{6}  0 1 0 0")));
}

TEST(Buffer, FetchingWhatWasNeverRecordedFails) {
    // A fresh controller holds no points: the final data point is 0 ...
    const Outcome nothing = RunTool({"--sim", "buffer", "fetch"});
    // Without --to the tool asks for the final data point first and stops there, so this message
    // carries no controller error code, unlike the second one.
    EXPECT_EQ(nothing.exitCode, 3);
    EXPECT_EQ(nothing.err, "kvx7ctl: buffer fetch: the buffer holds 0 points, none from point 1\n");
    // ... and asking for points anyway is refused by the controller (not recorded, 0x09).
    const Outcome refused = RunTool({"--sim", "buffer", "fetch", "--to", "10", "--form", "binary"});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_EQ(refused.err,
              "kvx7ctl: buffer fetch OUT1 points 1 to 10 (KVX7_GetBufferBinaryData): KVX7_ERR_CONTROLLER (4), controller error 0x09\n");
}

// One simulator on a pseudo-terminal for each test. gtest builds a new fixture object per test, so
// a recording or a setting lasts across the runs within a test but does not reach the next test.
class SimulatedController : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(simulator_.path().empty()) << "kvx7-sim did not start"; }

    Outcome Tool(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"--serial", "SIM00001"});
        return RunTool(arguments, {"FTD2XX_PORTS=SIM00001=" + simulator_.path()});
    }
    Json ToolJson(std::vector<std::string> arguments) const {
        // Tool then puts the serial number in front, so the command line reads --serial SIM00001
        // --json and then the subcommand.
        arguments.insert(arguments.begin(), "--json");
        const Outcome outcome = Tool(arguments);
        // Not an ASSERT, since gtest's fatal assertions need a function that returns void.
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        // With exceptions switched off, output that is not JSON gives a discarded value instead of
        // a throw, and the exit code reported above stays the visible cause.
        return Json::parse(outcome.out, nullptr, false);
    }
    // Records 1500 points (every sample, stopping by itself) and waits for the end.
    void Record() const {
        // configure answers with the settings as the controller now holds them, which the next two
        // lines check before the recording starts. These assertions return from Record alone; the
        // calling test goes on with the failure noted.
        const Json configured = ToolJson({"buffer", "configure", "--store-num", "1500", "--rate", "0", "--self-stop", "1"});
        ASSERT_EQ(configured["buffer-store-num"], 1500);
        ASSERT_EQ(configured["buffering-rate"], 0);
        ASSERT_EQ(Tool({"buffer", "start"}).exitCode, 0);
        // --wait returns once the recording has ended. Without it the state could still be
        // storing, and the final data point below 1500.
        const Json status = ToolJson({"buffer", "status", "--wait"});
        ASSERT_EQ(status["state"], 3);
        ASSERT_EQ(status["state-name"], "stopped by itself");
        ASSERT_EQ(status["recording"], 0);
        ASSERT_EQ(status["final-data-point"], 1500);
        ASSERT_EQ(status["trigger-count"], 1);  // the start is the trigger
    }

    Simulator simulator_;
    TempFolder folder_;
};

// Head A feeds OUT1, so switching its laser off leaves OUT2 judged as usual. An output in alarm
// gets no judgement at all: high, go and low are 0 together. get alarm-state has to agree with
// what measure shows.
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
    // This file is the reference for the rest of the test: the other forms and chunk sizes must
    // reproduce it byte for byte, and the partial fetch is compared with its rows.
    const std::string normal = folder_ / "normal.csv";
    const Outcome fetched = Tool({"buffer", "fetch", "-o", normal, "--svg", folder_ / "plot.svg"});
    ASSERT_EQ(fetched.exitCode, 0) << fetched.err;
    EXPECT_EQ(fetched.out, "OUT1: 1500 points (points 1 to 1500, normal) written to " + normal + "\nplot written to " + folder_ / "plot.svg" + "\n");
    EXPECT_EQ(fetched.err, "");  // no progress bar unless stderr is a terminal

    const std::vector<std::string> lines = Lines(ReadFile(normal));
    // The header takes index 0, so lines[point] is the row of that point, counted from 1. The loop
    // and the partial fetch below both rely on this.
    ASSERT_EQ(lines.size(), 1501u);
    EXPECT_EQ(lines[0], "point,value");
    const std::regex row("(\\d+),(-?\\d+\\.\\d{6})");
    for (std::size_t point = 1; point < lines.size(); ++point) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[point], match, row)) << lines[point];
        EXPECT_EQ(match[1], std::to_string(point));
        EXPECT_LT(std::fabs(std::stod(match[2])), 0.9);
    }

    // Sizes that cut 1500 points differently: 64 leaves a rest (23 * 64 = 1472, then 28), 999
    // splits them into 999 and 501, 1 asks for each point alone, and 99999 exceeds the whole
    // recording.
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
        // Without -o the values go to standard output and the line about points written is left
        // out, so the output can be compared with the file directly.
        EXPECT_EQ(outcome.out, ReadFile(normal));
    }

    const Outcome part = Tool({"buffer", "fetch", "--form", "binary", "--from", "1001", "--to", "1010"});
    ASSERT_EQ(part.exitCode, 0) << part.err;
    // Both ends of the range are included, which makes ten rows, and they keep their numbers from
    // the recording: the first is point 1001 and not 1.
    std::string expected = "point,value\n";
    for (std::size_t point = 1001; point <= 1010; ++point) {
        expected += lines[point] + "\n";
    }
    EXPECT_EQ(part.out, expected);

    // Point 1500 exists and 1501 does not. The fetch fails as a whole with the controller's not
    // recorded code instead of returning the one valid point.
    const Outcome beyond = Tool({"buffer", "fetch", "--from", "1500", "--to", "1501"});
    EXPECT_EQ(beyond.exitCode, 3);
    EXPECT_THAT(beyond.err, HasSubstr("controller error 0x09"));
}

// The vertices of the plot's polyline.
std::vector<std::pair<double, double>> Vertices(const std::string& plot) {
    // The match refers into plot, which therefore has to outlive it; the result holds plain
    // numbers, so a caller may pass a temporary string. Without a polyline the result is empty.
    std::smatch polyline;
    std::vector<std::pair<double, double>> vertices;
    if (std::regex_search(plot, polyline, std::regex("<polyline [^>]*points=\"([^\"]*)\""))) {
        std::stringstream points(polyline[1].str());
        double x = 0;
        double y = 0;
        char comma = 0;
        // Reads pairs written as x,y: the char takes the comma, and >> skips the blanks between
        // pairs. The loop ends at the end of the text or at the first piece that is no number.
        while (points >> x >> comma >> y) {
            vertices.emplace_back(x, y);
        }
    }
    return vertices;
}

TEST_F(SimulatedController, ThePlotDrawsThePointsBetweenItsAxes) {
    Record();
    const std::string svg = folder_ / "plot.svg";
    ASSERT_EQ(Tool({"buffer", "fetch", "--out", "2", "--to", "600", "-o", folder_ / "values.csv", "--svg", svg}).exitCode, 0);
    const std::string plot = ReadFile(svg);
    EXPECT_THAT(plot, ::testing::StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_THAT(plot, ::testing::EndsWith("</svg>\n"));
    EXPECT_THAT(plot, HasSubstr("SIM00001 OUT2, points 1 to 600 (normal)"));
    // Fewer points than twice the plot's width: one vertex a point, left to right.
    const auto vertices = Vertices(plot);
    ASSERT_EQ(vertices.size(), 600u);
    // Pairs compare by x first and by y where x is equal, so sorted vertices mean that the line
    // never runs back to the left.
    EXPECT_TRUE(std::is_sorted(vertices.begin(), vertices.end()));

    // More: each pixel column keeps its lowest and highest value, so the extremes of the
    // whole recording still reach the top and the bottom of the plot area.
    ASSERT_EQ(Tool({"buffer", "fetch", "--out", "2", "-o", folder_ / "values.csv", "--svg", svg}).exitCode, 0);
    const auto all = Vertices(ReadFile(svg));
    EXPECT_LT(all.size(), 1500u);
    // y grows downwards in SVG, so the smallest y is the top of the plot and belongs to the
    // highest value.
    const auto [top, bottom] = std::minmax_element(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // Without a comparison function the pairs compare by x first, which gives the leftmost and the
    // rightmost vertex.
    const auto [left, right] = std::minmax_element(all.begin(), all.end());
    std::smatch axis;
    // \1 demands that x2 equals x1, so this finds the vertical axis and not the horizontal one.
    // The axis is read from the first plot while the vertices come from the second, so the plot
    // area must lie in the same place in both.
    ASSERT_TRUE(std::regex_search(plot, axis, std::regex("<line class=\"axis\" x1=\"([\\d.]+)\" y1=\"([\\d.]+)\" x2=\"\\1\" y2=\"([\\d.]+)\"/>")));
    EXPECT_DOUBLE_EQ(top->second, std::stod(axis[2]));     // the y axis runs from the top ...
    EXPECT_DOUBLE_EQ(bottom->second, std::stod(axis[3]));  // ... to the bottom of the plot area
    EXPECT_DOUBLE_EQ(left->first, std::stod(axis[1]));
    EXPECT_GT(right->first, left->first);
}

TEST_F(SimulatedController, AProgressBarIsDrawnOnRequest) {
    Record();
    const Outcome outcome = Tool({"buffer", "fetch", "--progress", "-o", folder_ / "values.csv"});
    ASSERT_EQ(outcome.exitCode, 0);
    // 1000 points a request: a 30-character bar after each.
    const std::string label = "\rbuffer fetch OUT1 (normal) [";
    // After 1000 of 1500 points the bar has 30 * 1000 / 1500 = 20 marks, and 66.7 percent is cut
    // to 66. The second request brings the remaining 500. Each bar starts with a carriage return
    // to overwrite the last, and the newline comes after the final one.
    EXPECT_EQ(outcome.err, label + std::string(20, '#') + std::string(10, ' ') + "] 66% 1000/1500 points" + label + std::string(30, '#') +
                               "] 100% 1500/1500 points\n");
}

TEST_F(SimulatedController, StopEndsARecordingThatDoesNotStopByItself) {
    // With self-stop 0 the recording goes on after 100 points, so it is still running when status
    // asks in a later run of the tool.
    ToolJson({"buffer", "configure", "--store-num", "100", "--self-stop", "0"});
    const Json started = ToolJson({"buffer", "start"});
    EXPECT_EQ(started["recording"], 1);
    EXPECT_EQ(started["state"], 2);  // storing: the start is the trigger
    const Json running = ToolJson({"buffer", "status"});
    EXPECT_EQ(running["recording"], 1);
    const Json stopped = ToolJson({"buffer", "stop"});
    // State 0 is a stop by command, as opposed to the 3 that Record sees when the recording ends
    // by itself.
    EXPECT_EQ(stopped["state"], 0);
    EXPECT_EQ(stopped["state-name"], "stopped");
    EXPECT_EQ(stopped["recording"], 0);
    // How many points are stored depends on the time between start and stop, so just the limits
    // are checked: at least the first point and at most the store number.
    EXPECT_GE(stopped["final-data-point"], 1);
    EXPECT_LE(stopped["final-data-point"], 100);

    // The pattern ends before the number of the final data point, which differs from run to run.
    const Outcome plain = Tool({"buffer", "status"});
    EXPECT_THAT(plain.out, ::testing::StartsWith("state             0 (stopped)\nrecording         0\nfinal data point  "));
}

TEST_F(SimulatedController, ConfigureWritesOnlyTheOptionsGivenAndShowsThemAll) {
    // --event-condition-2 writes output 2 alone, so output 1 keeps its 0 in the expected result.
    // Settings without an option, such as buffer-store-num with 1000, show what a fresh controller
    // holds.
    const Json configured = ToolJson({"buffer", "configure", "--sampling-cycle", "4", "--type", "1", "--trigger-point", "50",
                                      "--trigger-delay", "100000000", "--event-condition-2", "7"});
    const Json expected = Json::parse(R"({
        "cmn-sampling-cycle": 4, "buffering-mode": 0, "buffering-type": 1, "buffering-rate": 0,
        "buffer-store-num": 1000, "buffer-sample-trigger-store-num": 1, "buffer-trigger-point": 50,
        "buffer-trigger-delay": 100000000, "buffer-event-condition": {"1": 0, "2": 7}, "buffer-self-stop": 1})");
    EXPECT_EQ(configured, expected);
    // Without options configure writes nothing and reads everything back, which also shows that
    // the values of the first run stayed in the controller.
    EXPECT_EQ(ToolJson({"buffer", "configure"}), expected);
}

}  // namespace
}  // namespace kvx7::cli_test
