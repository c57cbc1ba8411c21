// Human output: columns padded to their widest cell, two spaces apart.
#ifndef KVX7CTL_TEXT_TABLE_H
#define KVX7CTL_TEXT_TABLE_H

#include <ostream>
#include <string>
#include <vector>

namespace kvx7ctl {

class TextTable {
public:
    explicit TextTable(std::vector<std::string> header) : rows_{std::move(header)} {}
    void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
    // Header and rows; the last column is not padded, and no line ends in spaces.
    void Print(std::ostream& out) const;

private:
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace kvx7ctl

#endif  // KVX7CTL_TEXT_TABLE_H
