// Request frames, the block check code, reply classes and the data-field validators.
//
// Request:  '%' 'E' 'E' '#', three-letter code, UnitCode, data, BCC or "**", CR.
// Normal reply: '%' 'E' 'E' '$', three characters, data, BCC or "**", CR (no UnitCode, so
// the reply's data starts at offset 7). Error reply: '%' 'E' 'E' '!', two hex digits with
// the controller's code, anything up to CR. The BCC is the exclusive-or of every byte before
// it, as two upper-case hex digits.
#ifndef KVX7_LINK_FRAME_H
#define KVX7_LINK_FRAME_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kvx7 {

inline constexpr char kCR = '\r';
inline constexpr std::size_t kFrameOverhead = 11;  // header, code, UnitCode, BCC, CR
inline constexpr std::size_t kReplyOverhead = 10;  // header, three characters, BCC, CR
inline constexpr std::size_t kReplyDataOffset = 7;

// The UnitCode at byte 7 of a request.
inline constexpr char kUnitSystem = '0';
inline constexpr char kUnitHeadA = '1';
inline constexpr char kUnitOut1 = '3';
inline constexpr char kUnitCommon = '5';

enum ReplyClass : int { REPLY_NORMAL = 0, REPLY_ERROR = 1, REPLY_INVALID = 2 };

void ComputeBcc(const char* bytes, std::size_t count, char* out);
// 0 when the two bytes at received are the BCC of the first count bytes (upper case only).
int CheckBcc(const char* bytes, std::size_t count, const char* received);
// 0 when the two bytes at received are "**".
int CheckNoBcc(const char* received);
// Class of the first four bytes; the caller guarantees four readable bytes (a NUL ends a
// shorter reply, which then classifies as REPLY_INVALID).
ReplyClass ClassifyReply(const char* bytes);

// Data-field validators: 0 when the text has the shape, 1 otherwise. Each looks only at the
// characters of its shape and stops at the first that does not fit.
int CheckDigits(const char* text, uint32_t n);  // exactly n digits
int CheckSignedInteger(const char* text);       // sign, 10 digits
int CheckSignedDecimal(const char* text);       // sign, 3 digits, '.', 6 digits

// Writes the request frame for code, unit and data into out, followed by a NUL that is not
// sent but lets the frame be traced as text. Returns the frame's length (data + 11); out
// must hold data.size() + 12 bytes.
std::size_t BuildCommandFrame(std::span<char> out, std::string_view code, char unit, std::string_view data, bool bcc);

// A request whose data field has at most MaxData characters, built in place.
template <std::size_t MaxData>
class CommandFrame {
public:
    CommandFrame(std::string_view code, char unit, std::string_view data, bool bcc)
        : size_(BuildCommandFrame(bytes_, code, unit, data, bcc)) {}
    std::span<const char> bytes() const { return {bytes_.data(), size_}; }
    const char* text() const { return bytes_.data(); }

private:
    std::array<char, MaxData + kFrameOverhead + 1> bytes_{};
    std::size_t size_;
};

}  // namespace kvx7

#endif  // KVX7_LINK_FRAME_H
