// An SVG line plot of buffered values, written as text: the values as one polyline between the
// axes, which carry ticks and labels at round steps (1, 2 or 5 times a power of ten); a few
// points are marked each, and a single point or a flat line stands in a range around it.
#ifndef KVX7CTL_PLOT_H
#define KVX7CTL_PLOT_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace kvx7ctl {

// values[i] is point firstPoint + i, in millionths; the title names what was fetched (the
// controller, the output, the points and the form).
void WritePlot(std::ostream& out, const std::string& title, uint32_t firstPoint, const std::vector<int64_t>& values);

}  // namespace kvx7ctl

#endif  // KVX7CTL_PLOT_H
