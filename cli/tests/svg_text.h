// The SVG plot of buffer fetch --svg taken apart with plain string searches, as a plot of
// many points is too long a text for a backtracking regex.
#ifndef KVX7_TESTS_CLI_SVG_TEXT_H
#define KVX7_TESTS_CLI_SVG_TEXT_H

#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvx7::cli_test {

// Every element that starts with this text ("<line class=\"axis\""), up to its closing '>'.
inline std::vector<std::string_view> Elements(std::string_view svg, std::string_view start) {
    std::vector<std::string_view> elements;
    for (std::size_t at = svg.find(start); at != std::string_view::npos; at = svg.find(start, at + 1)) {
        elements.push_back(svg.substr(at, svg.find('>', at) - at));
    }
    return elements;
}

// The value of an attribute of one of those elements; empty when it has none.
inline std::string Attribute(std::string_view element, std::string_view name) {
    const std::string key = " " + std::string(name) + "=\"";
    const std::size_t start = element.find(key);
    if (start == std::string_view::npos) {
        return "";
    }
    const std::size_t value = start + key.size();
    return std::string(element.substr(value, element.find('"', value) - value));
}

// The vertices of the plot's one polyline; none when it has not exactly one.
inline std::vector<std::pair<double, double>> Vertices(std::string_view svg) {
    std::vector<std::pair<double, double>> vertices;
    const std::vector<std::string_view> polylines = Elements(svg, "<polyline ");
    if (polylines.size() == 1) {
        std::stringstream points(Attribute(polylines[0], "points"));
        double x = 0;
        double y = 0;
        char comma = 0;
        while (points >> x >> comma >> y) {
            vertices.emplace_back(x, y);
        }
    }
    return vertices;
}

}  // namespace kvx7::cli_test

#endif  // KVX7_TESTS_CLI_SVG_TEXT_H
