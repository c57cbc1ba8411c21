// The rapid form of buffered data. The controller sends the first point's value as decimal
// text and every later point as its difference from the one before: a sign and 1 to 10
// digits of millionths, tokens back to back. The caller gets 12-character fields (sign, four
// digits, '.', six digits), rebuilt into absolute values unless it keeps the differences.
#ifndef KVX7_BUFFER_RAPID_DATA_H
#define KVX7_BUFFER_RAPID_DATA_H

#include <cstddef>

namespace kvx7 {

// Parses a data field of exactly n values into n fields of buffer. replyBytes counts the
// reply bytes after the code: the data field, the BCC and the CR. Returns 0 when the field
// held exactly n values, 1 otherwise; fields are written as they are found.
int ParseRapidData(const char* data, char* buffer, std::size_t n, std::size_t replyBytes);

// Writes field k from a difference token of tokenLength characters (sign included): the
// token's number of millionths as sign, four digits, '.', six digits.
void FormatRapidField(const char* token, char* buffer, std::size_t k, std::size_t tokenLength);

// Rewrites fields 1 to n - 1 as running sums from field 0. Returns 0, or 1 when a sum does
// not fit the field's four integer digits (fields from that one on are then left as they
// were).
int AccumulateRapidFields(char* buffer, std::size_t n);

}  // namespace kvx7

#endif  // KVX7_BUFFER_RAPID_DATA_H
