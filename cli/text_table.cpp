/*
 * Prints a table in two passes: the first measures the widest cell of each column over all rows,
 * the second pads and writes, so a long cell further down still widens the lines above it.
 */
#include "text_table.h"

#include <algorithm>

namespace kvx7ctl {

void TextTable::Print(std::ostream& out) const {
    std::vector<std::size_t> widths;
    for (const auto& row : rows_) {
        // Rows may differ in length; the widths grow to the longest.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    for (const auto& row : rows_) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            line += row[column];
            if (column + 1 < row.size()) {
                line.append(widths[column] - row[column].size() + 2, ' ');
            }
        }
        // A row whose last cells are empty ends at its last text, without padding.
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    }
}

}  // namespace kvx7ctl
