// Reading replies: the growable ResponseBuffer, ReceiveLine (one byte at a time up to and
// including CR, no look-ahead) and ReceiveBlock (a counted transfer that only an error
// reply ends at its CR).
#ifndef KVX7_LINK_REPLY_H
#define KVX7_LINK_REPLY_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "d2xx.h"

namespace kvx7 {

inline constexpr uint32_t kBufferStep = 256;

// Reply storage of one exchange. Its capacity is always 0 or a multiple of 256; the
// storage underneath grows geometrically, so a long reply is not copied over and over.
class ResponseBuffer {
public:
    ResponseBuffer() = default;
    ~ResponseBuffer();
    ResponseBuffer(const ResponseBuffer&) = delete;
    ResponseBuffer& operator=(const ResponseBuffer&) = delete;

    char* data() const { return data_; }
    uint32_t length() const { return length_; }
    uint32_t capacity() const { return capacity_; }
    std::string_view text() const { return {data_, length_}; }

private:
    friend char* ReserveBuffer(ResponseBuffer& buffer, uint32_t needed);
    friend uint32_t ReceiveLine(FT_HANDLE ftHandle, ResponseBuffer& buffer);

    char* data_ = nullptr;
    uint32_t length_ = 0;
    uint32_t capacity_ = 0;
    std::size_t allocated_ = 0;
};

// Makes the capacity at least needed: old + 256 x ceil((needed - old) / 256). Returns the
// data pointer, or null (buffer unchanged) when no storage was obtained.
char* ReserveBuffer(ResponseBuffer& buffer, uint32_t needed);

// Reads one reply up to and including its CR. Returns KVX7_OK, the FT_STATUS of a failed
// read, KVX7_ERR_COMMUNICATION when no byte came within the read timeout, or
// KVX7_ERR_MEMORY. Bytes received before a failure stay in the buffer.
uint32_t ReceiveLine(FT_HANDLE ftHandle, ResponseBuffer& buffer);

// Reads up to maxCount bytes into bytes, storing the number received in *count. Once the
// first four bytes show an error reply, the transfer ends at the next CR.
uint32_t ReceiveBlock(FT_HANDLE ftHandle, char* bytes, uint32_t maxCount, uint32_t* count);

// Reads into bytes up to and including a CR, or until maxCount bytes have arrived. Returns
// KVX7_OK, the FT_STATUS of a failed read, or KVX7_ERR_COMMUNICATION with *silent set when
// no byte came within the read timeout. *count holds the bytes received in every case.
uint32_t ReceiveBounded(FT_HANDLE ftHandle, char* bytes, uint32_t maxCount, uint32_t* count, bool* silent);

}  // namespace kvx7

#endif  // KVX7_LINK_REPLY_H
