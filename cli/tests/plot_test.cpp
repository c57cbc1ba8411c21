// The SVG plot of buffer fetch --svg, read as a person would look at it: round steps on both
// axes, the values between them, and a sensible picture of a single point and of a flat line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>

#include "svg_text.h"
#include "tool_process.h"

namespace kvx7::cli_test {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

// The text of the labels of one axis, in the order drawn.
std::vector<double> Labels(const std::string& svg, const std::string& kind) {
    std::vector<double> labels;
    for (const std::string_view label : Elements(svg, "<text class=\"" + kind + "\"")) {
        const std::size_t start = static_cast<std::size_t>(label.data() - svg.data()) + label.size() + 1;  // after its '>'
        labels.push_back(std::stod(svg.substr(start, svg.find('<', start) - start)));
    }
    return labels;
}

struct Box {
    double left, top, right, bottom;
};

// The plot area, from the two axes: the y axis first (x1 = x2), then the x axis.
Box PlotArea(const std::string& svg) {
    const std::vector<std::string_view> axes = Elements(svg, "<line class=\"axis\"");
    EXPECT_EQ(axes.size(), 2u);
    if (axes.size() != 2) {
        return {};
    }
    return {std::stod(Attribute(axes[0], "x1")), std::stod(Attribute(axes[0], "y1")), std::stod(Attribute(axes[1], "x2")),
            std::stod(Attribute(axes[0], "y2"))};
}

// 1, 2 or 5 times a power of ten.
bool IsRoundStep(double step) {
    const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double factor = step / power;
    return std::fabs(factor - 1) < 1e-6 || std::fabs(factor - 2) < 1e-6 || std::fabs(factor - 5) < 1e-6;
}

// Labels a round step apart, each a multiple of it; at least two unless the axis holds one.
void ExpectRoundSteps(const std::vector<double>& labels, std::size_t fewest) {
    ASSERT_GE(labels.size(), fewest);
    if (labels.size() < 2) {
        return;
    }
    const double step = std::fabs(labels[1] - labels[0]);
    EXPECT_TRUE(IsRoundStep(step)) << step;
    for (std::size_t i = 1; i < labels.size(); ++i) {
        EXPECT_NEAR(std::fabs(labels[i] - labels[i - 1]), step, step * 1e-6);
    }
    for (const double label : labels) {
        EXPECT_NEAR(label / step, std::round(label / step), 1e-6) << label;
    }
}

class PlotOfARecording : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(simulator_.path().empty()) << "kvx7-sim did not start"; }

    Outcome Tool(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"--serial", "SIM00001"});
        return RunTool(arguments, {"FTD2XX_PORTS=SIM00001=" + simulator_.path()});
    }
    // Records 1500 points (every sample, stopping by itself).
    void Record() const {
        ASSERT_EQ(Tool({"buffer", "configure", "--store-num", "1500", "--rate", "0", "--self-stop", "1"}).exitCode, 0);
        ASSERT_EQ(Tool({"buffer", "start", "--wait"}).exitCode, 0);
    }
    // The SVG of a fetch.
    std::string Plot(const std::vector<std::string>& options) const {
        std::vector<std::string> arguments{"buffer", "fetch", "-o", folder_ / "values.csv", "--svg", folder_ / "plot.svg"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const Outcome outcome = Tool(arguments);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        return ReadFile(folder_ / "plot.svg");
    }
    // The values the fetch wrote to its CSV.
    std::vector<double> Values() const {
        std::vector<double> values;
        const std::vector<std::string> lines = Lines(ReadFile(folder_ / "values.csv"));
        for (std::size_t i = 1; i < lines.size(); ++i) {
            values.push_back(std::stod(lines[i].substr(lines[i].find(',') + 1)));
        }
        return values;
    }

    Simulator simulator_;
    TempFolder folder_;
};

TEST_F(PlotOfARecording, BothAxesStepInRoundNumbersAcrossTheValues) {
    Record();
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--to", "600", "--out", "2"}, std::vector<std::string>{"--from", "17", "--to", "1493", "--form", "binary"},
          std::vector<std::string>{"--from", "100", "--to", "103"}}) {
        SCOPED_TRACE(testing::PrintToString(options));
        const std::string svg = Plot(options);
        const std::vector<double> values = Values();
        ASSERT_FALSE(values.empty());
        const auto [low, high] = std::minmax_element(values.begin(), values.end());

        // The value labels: round steps, within the values drawn.
        const std::vector<double> valueLabels = Labels(svg, "value-label");
        ExpectRoundSteps(valueLabels, 2);
        for (const double label : valueLabels) {
            EXPECT_GE(label, *low - 1e-6);
            EXPECT_LE(label, *high + 1e-6);
        }
        // The point labels: whole points, round steps, within the points fetched.
        const std::vector<double> pointLabels = Labels(svg, "point-label");
        ExpectRoundSteps(pointLabels, 2);
        const uint32_t first = options[0] == "--from" ? std::stoul(options[1]) : 1;
        for (const double label : pointLabels) {
            EXPECT_GE(label, first);
            EXPECT_LE(label, first + values.size() - 1);
        }

        // The values fill the plot area, the lowest at its bottom and the highest at its top.
        const Box area = PlotArea(svg);
        const auto vertices = Vertices(svg);
        ASSERT_FALSE(vertices.empty());
        const auto [top, bottom] = std::minmax_element(vertices.begin(), vertices.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_DOUBLE_EQ(top->second, area.top);
        EXPECT_DOUBLE_EQ(bottom->second, area.bottom);
        EXPECT_DOUBLE_EQ(vertices.front().first, area.left);
        EXPECT_DOUBLE_EQ(vertices.back().first, area.right);
    }
}

TEST_F(PlotOfARecording, TheTitleNamesTheOutputAndTheForm) {
    Record();
    EXPECT_THAT(Plot({"--out", "2", "--form", "rapid", "--to", "50"}), HasSubstr("OUT2, points 1 to 50 (rapid)</text>"));
    EXPECT_THAT(Plot({"--form", "binary", "--to", "50"}), HasSubstr("OUT1, points 1 to 50 (binary)</text>"));
}

// A single point, and a flat line (a head whose laser is off: its output reads -999.999999
// at every point): in the middle of a range around the value, marked, and no division by zero.
TEST_F(PlotOfARecording, ASinglePointAndAFlatLineStandInARangeAroundTheirValue) {
    ASSERT_EQ(Tool({"set", "head-laser-off", "1", "--head", "A"}).exitCode, 0);
    Record();
    const struct {
        std::vector<std::string> options;
        std::size_t points;
        std::size_t marks;
    } cases[] = {
        {{"--out", "2", "--from", "7", "--to", "7"}, 1, 1},
        {{"--out", "1", "--from", "7", "--to", "7"}, 1, 1},
        {{"--out", "1", "--to", "1500"}, 1500, 0},  // -999.999999 throughout
        {{"--out", "1", "--from", "10", "--to", "12"}, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        const std::string svg = Plot(c.options);
        EXPECT_THAT(svg, ::testing::Not(HasSubstr("nan")));
        EXPECT_THAT(svg, ::testing::Not(HasSubstr("inf")));
        const std::vector<double> values = Values();
        ASSERT_EQ(values.size(), c.points);
        const Box area = PlotArea(svg);
        const double middle = (area.top + area.bottom) / 2;

        // One mark a point (for a few points), the value at the height of the middle when flat.
        const std::vector<std::string_view> marks = Elements(svg, "<circle ");
        ASSERT_EQ(marks.size(), c.marks);
        const bool flat = std::all_of(values.begin(), values.end(), [&](double v) { return v == values.front(); });
        if (c.points == 1) {
            EXPECT_NEAR(std::stod(Attribute(marks[0], "cx")), (area.left + area.right) / 2, 0.01);
            EXPECT_NEAR(std::stod(Attribute(marks[0], "cy")), middle, 0.01);
            EXPECT_EQ(Labels(svg, "point-label"), std::vector<double>{7});
        }
        if (flat) {
            for (const auto& vertex : Vertices(svg)) {
                EXPECT_NEAR(vertex.second, middle, 0.01);
            }
        }
        // Round value labels on both sides of the value.
        const std::vector<double> valueLabels = Labels(svg, "value-label");
        ExpectRoundSteps(valueLabels, 2);
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        EXPECT_LT(valueLabels.front(), *low);  // labels run from the lowest up
        EXPECT_GT(valueLabels.back(), *high);
    }
}

}  // namespace
}  // namespace kvx7::cli_test
