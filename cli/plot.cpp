#include "plot.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>
#include <vector>

namespace kvx7ctl {
namespace {

constexpr double kWidth = 800;
constexpr double kHeight = 400;
constexpr double kLeft = 90;  // room for the value labels
constexpr double kRight = 20;
constexpr double kTop = 40;
constexpr double kBottom = 50;
constexpr double kPlotWidth = kWidth - kLeft - kRight;
constexpr double kPlotHeight = kHeight - kTop - kBottom;

std::string Escaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string Number(double value, int decimals) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

// The round step (1, 2 or 5 times a power of ten, at least smallest) that divides span into at
// most most parts.
double RoundStep(double span, int most, double smallest) {
    const double raw = std::max(span / most, smallest);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= raw * (1 - 1e-9)) {
            return std::max(factor * power, smallest);
        }
    }
    return 10.0 * power;
}

// A round number near magnitude (1, 2 or 5 times a power of ten).
double RoundNear(double magnitude) { return RoundStep(magnitude, 1, 1e-6); }

// One axis: the range drawn and the round values between its ends that get a tick and a label.
struct Axis {
    double low = 0;
    double high = 1;
    double step = 1;
    int decimals = 0;  // of the labels, enough for the step

    std::vector<double> Ticks() const {
        std::vector<double> ticks;
        const auto first = static_cast<int64_t>(std::ceil(low / step - 1e-9));
        const auto last = static_cast<int64_t>(std::floor(high / step + 1e-9));
        for (int64_t k = first; k <= last; ++k) {
            ticks.push_back(static_cast<double>(k) * step);
        }
        return ticks;
    }
};

Axis MakeAxis(double low, double high, int most, double smallest) {
    Axis axis{low, high, RoundStep(high - low, most, smallest), 0};
    axis.decimals = std::clamp(static_cast<int>(-std::floor(std::log10(axis.step) + 1e-9)), 0, 6);
    return axis;
}

constexpr std::size_t kMarkedPoints = 50;  // up to this many points each gets a mark

}  // namespace

void WritePlot(std::ostream& out, const std::string& title, uint32_t firstPoint, const std::vector<int64_t>& values) {
    // The values fill the plot from top to bottom; a flat line or a single point sits in the
    // middle of a range around it, so that nothing is divided by zero.
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    double low = values.empty() ? 0.0 : static_cast<double>(*lowest) / 1e6;
    double high = values.empty() ? 0.0 : static_cast<double>(*highest) / 1e6;
    if (values.empty() || *highest - *lowest < 1) {
        const double middle = (low + high) / 2;
        const double half = middle == 0.0 ? 1.0 : RoundNear(std::fabs(middle) / 10);
        low = middle - half;
        high = middle + half;
    }
    // The points run from the first to the last at the edges; a single point stands in the
    // middle of one point's width.
    const double lastPoint = firstPoint + (values.empty() ? 0.0 : static_cast<double>(values.size() - 1));
    const double left = values.size() > 1 ? firstPoint : firstPoint - 0.5;
    const double right = values.size() > 1 ? lastPoint : firstPoint + 0.5;
    const Axis yAxis = MakeAxis(low, high, 6, 1e-6);
    const Axis xAxis = MakeAxis(left, right, 8, 1.0);  // whole points
    const auto x = [&](double point) { return kLeft + (point - left) / (right - left) * kPlotWidth; };
    const auto y = [&](double value) { return kTop + (high - value) / (high - low) * kPlotHeight; };

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight << "\" viewBox=\"0 0 "
        << kWidth << ' ' << kHeight << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << kWidth / 2 << "\" y=\"24\" text-anchor=\"middle\" font-size=\"15\">" << Escaped(title) << "</text>\n";

    // Grid lines and ticks at the round values, then the axes over them, then the labels.
    out << "<g stroke=\"#888\" stroke-width=\"1\">\n";
    for (const double value : yAxis.Ticks()) {
        const std::string ty = Number(y(value), 2);
        out << "<line class=\"grid\" x1=\"" << kLeft - 5 << "\" y1=\"" << ty << "\" x2=\"" << kLeft + kPlotWidth << "\" y2=\"" << ty
            << "\" stroke=\"#e4e4e4\"/>\n";
    }
    for (const double point : xAxis.Ticks()) {
        const std::string tx = Number(x(point), 2);
        out << "<line class=\"tick\" x1=\"" << tx << "\" y1=\"" << kTop + kPlotHeight << "\" x2=\"" << tx << "\" y2=\""
            << kTop + kPlotHeight + 5 << "\"/>\n";
    }
    out << "<line class=\"axis\" x1=\"" << kLeft << "\" y1=\"" << kTop << "\" x2=\"" << kLeft << "\" y2=\"" << kTop + kPlotHeight << "\"/>\n"
        << "<line class=\"axis\" x1=\"" << kLeft << "\" y1=\"" << kTop + kPlotHeight << "\" x2=\"" << kLeft + kPlotWidth << "\" y2=\""
        << kTop + kPlotHeight << "\"/>\n";
    out << "</g>\n<g fill=\"#333\">\n";
    for (const double value : yAxis.Ticks()) {
        out << "<text class=\"value-label\" x=\"" << kLeft - 8 << "\" y=\"" << Number(y(value) + 4, 2) << "\" text-anchor=\"end\">"
            << Number(value == 0.0 ? 0.0 : value, yAxis.decimals) << "</text>\n";
    }
    for (const double point : xAxis.Ticks()) {
        out << "<text class=\"point-label\" x=\"" << Number(x(point), 2) << "\" y=\"" << kTop + kPlotHeight + 20
            << "\" text-anchor=\"middle\">" << Number(point, 0) << "</text>\n";
    }
    out << "<text x=\"" << kLeft + kPlotWidth / 2 << "\" y=\"" << kHeight - 8 << "\" text-anchor=\"middle\">point</text>\n"
        << "<text x=\"16\" y=\"" << kTop + kPlotHeight / 2 << "\" text-anchor=\"middle\" transform=\"rotate(-90 16 "
        << kTop + kPlotHeight / 2 << ")\">value</text>\n"
        << "</g>\n";
    // The values. Where there are more points than twice the pixel columns, each column keeps
    // the lowest and the highest value that falls on it, so that no peak goes missing; the
    // first and the last point are always drawn.
    out << "<polyline class=\"values\" fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"1\" points=\"";
    const std::size_t columns = static_cast<std::size_t>(kPlotWidth);
    const std::size_t perColumn = values.size() > 2 * columns ? (values.size() + columns - 1) / columns : 1;
    std::size_t drawn = 0;  // vertices drawn so far; the next one must come after the last index drawn
    std::size_t next = 0;
    const auto vertex = [&](std::size_t index) {
        if (drawn > 0 && index < next) {
            return;
        }
        out << (drawn == 0 ? "" : " ") << Number(x(firstPoint + static_cast<double>(index)), 2) << ','
            << Number(y(static_cast<double>(values[index]) / 1e6), 2);
        ++drawn;
        next = index + 1;
    };
    for (std::size_t start = 0; start < values.size(); start += perColumn) {
        const std::size_t end = std::min(values.size(), start + perColumn);
        const auto [minimum, maximum] = std::minmax_element(values.begin() + static_cast<std::ptrdiff_t>(start),
                                                            values.begin() + static_cast<std::ptrdiff_t>(end));
        const auto lowIndex = static_cast<std::size_t>(minimum - values.begin());
        const auto highIndex = static_cast<std::size_t>(maximum - values.begin());
        if (start == 0) {
            vertex(0);
        }
        vertex(std::min(lowIndex, highIndex));
        vertex(std::max(lowIndex, highIndex));
        if (end == values.size()) {
            vertex(end - 1);
        }
    }
    out << "\"/>\n";
    // A few points get a mark each, so that a single one (a polyline of one vertex draws
    // nothing) is seen too.
    if (values.size() <= kMarkedPoints) {
        out << "<g class=\"marks\" fill=\"#1f5fbf\">\n";
        for (std::size_t index = 0; index < values.size(); ++index) {
            out << "<circle cx=\"" << Number(x(firstPoint + static_cast<double>(index)), 2) << "\" cy=\""
                << Number(y(static_cast<double>(values[index]) / 1e6), 2) << "\" r=\"3\"/>\n";
        }
        out << "</g>\n";
    }
    out << "</svg>\n";
}

}  // namespace kvx7ctl
