// An SVG line plot of buffered values, written as text: axes with tick labels, the values as
// one polyline.
#ifndef KVX7CTL_PLOT_H
#define KVX7CTL_PLOT_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace kvx7ctl {

// values[i] is point firstPoint + i, in millionths.
void WritePlot(std::ostream& out, const std::string& title, uint32_t firstPoint, const std::vector<int64_t>& values);

}  // namespace kvx7ctl

#endif  // KVX7CTL_PLOT_H
