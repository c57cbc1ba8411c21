#include "plot.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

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
constexpr int kTicks = 5;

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

}  // namespace

void WritePlot(std::ostream& out, const std::string& title, uint32_t firstPoint, const std::vector<int64_t>& values) {
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    double low = values.empty() ? 0.0 : static_cast<double>(*lowest) / 1e6;
    double high = values.empty() ? 0.0 : static_cast<double>(*highest) / 1e6;
    if (high - low < 1e-6) {  // a flat line sits in the middle
        low -= 0.5;
        high += 0.5;
    }
    const double lastPoint = firstPoint + (values.empty() ? 0.0 : static_cast<double>(values.size() - 1));
    const double pointSpan = std::max(1.0, lastPoint - firstPoint);
    const auto x = [&](double point) { return kLeft + (point - firstPoint) / pointSpan * kPlotWidth; };
    const auto y = [&](double value) { return kTop + (high - value) / (high - low) * kPlotHeight; };

    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight << "\" viewBox=\"0 0 "
        << kWidth << ' ' << kHeight << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << kWidth / 2 << "\" y=\"24\" text-anchor=\"middle\" font-size=\"15\">" << Escaped(title) << "</text>\n";

    // Grid lines and ticks, then the axes over them, then the tick labels.
    out << "<g stroke=\"#888\" stroke-width=\"1\">\n";
    for (int tick = 0; tick <= kTicks; ++tick) {
        const double ty = kTop + kPlotHeight * tick / kTicks;
        const double tx = kLeft + kPlotWidth * tick / kTicks;
        out << "<line class=\"grid\" x1=\"" << kLeft - 5 << "\" y1=\"" << Number(ty, 2) << "\" x2=\"" << kLeft + kPlotWidth << "\" y2=\""
            << Number(ty, 2) << "\" stroke=\"#e4e4e4\"/>\n"
            << "<line class=\"tick\" x1=\"" << Number(tx, 2) << "\" y1=\"" << kTop + kPlotHeight << "\" x2=\"" << Number(tx, 2) << "\" y2=\""
            << kTop + kPlotHeight + 5 << "\"/>\n";
    }
    out << "<line class=\"axis\" x1=\"" << kLeft << "\" y1=\"" << kTop << "\" x2=\"" << kLeft << "\" y2=\"" << kTop + kPlotHeight << "\"/>\n"
        << "<line class=\"axis\" x1=\"" << kLeft << "\" y1=\"" << kTop + kPlotHeight << "\" x2=\"" << kLeft + kPlotWidth << "\" y2=\""
        << kTop + kPlotHeight << "\"/>\n";
    out << "</g>\n<g fill=\"#333\">\n";
    for (int tick = 0; tick <= kTicks; ++tick) {
        const double ty = kTop + kPlotHeight * tick / kTicks;
        const double tx = kLeft + kPlotWidth * tick / kTicks;
        out << "<text x=\"" << kLeft - 8 << "\" y=\"" << Number(ty + 4, 2) << "\" text-anchor=\"end\">"
            << Number(high - (high - low) * tick / kTicks, 6) << "</text>\n"
            << "<text x=\"" << Number(tx, 2) << "\" y=\"" << kTop + kPlotHeight + 20 << "\" text-anchor=\"middle\">"
            << Number(firstPoint + pointSpan * tick / kTicks, 0) << "</text>\n";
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
    out << "\"/>\n</svg>\n";
}

}  // namespace kvx7ctl
