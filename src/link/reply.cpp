/*
 * Collects replies from the port one byte per read, so nothing behind a reply's end is consumed.
 * The three receivers share ReadByte, give up at its first result other than KVX7_OK and keep the
 * bytes stored until then. ReceiveLine appends to a ResponseBuffer that ReserveBuffer enlarges as
 * needed, while the other two fill the caller's storage and never pass its maxCount.
 */
#include "link/reply.h"

#include <algorithm>
#include <limits>

#include "KVX7_DLL64.h"
#include "link/frame.h"
#include "link/heap.h"

namespace kvx7 {
namespace {

// One byte from the port: KVX7_OK with the byte, the driver's status, or
// KVX7_ERR_COMMUNICATION with silent set when the read timeout passed without one.
uint32_t ReadByte(FT_HANDLE ftHandle, char& byte, bool& silent) {
    uint32_t received = 0;
    const FT_STATUS status = FT_Read(ftHandle, &byte, 1, &received);
    if (status != FT_OK) {
        return status;
    }
    // Reached only after a successful read, so a driver failure leaves silent as the caller set
    // it.
    silent = received != 1;
    return silent ? KVX7_ERR_COMMUNICATION : KVX7_OK;
}

}  // namespace

ResponseBuffer::~ResponseBuffer() { HeapFree(data_); }

char* ReserveBuffer(ResponseBuffer& buffer, uint32_t needed) {
    if (buffer.capacity_ >= needed) {
        return buffer.data_;
    }
    const uint32_t missing = needed - buffer.capacity_;
    // With capacity 256 and 300 needed, 44 are missing, which round up to one step and give 512.
    // The sum is 64 bits wide so that passing the 32-bit range shows instead of wrapping.
    const uint64_t grown = uint64_t{buffer.capacity_} + (uint64_t{missing} + kBufferStep - 1) / kBufferStep * kBufferStep;
    if (grown > std::numeric_limits<uint32_t>::max()) {
        return nullptr;  // no capacity that is a multiple of 256 reaches it
    }
    const auto capacity = static_cast<uint32_t>(grown);
    // Capacity may advance inside storage already held: growing from 1024 to 1280 obtains 1536
    // bytes, so the next step moves nothing.
    if (capacity > buffer.allocated_) {
        // Grow the storage by at least half again, falling back to the exact capacity.
        const std::size_t generous = std::max<std::size_t>(capacity, buffer.allocated_ + buffer.allocated_ / 2);
        void* grownData = HeapReallocate(buffer.data_, generous);
        std::size_t allocated = generous;
        if (grownData == nullptr && generous != capacity) {
            grownData = HeapReallocate(buffer.data_, capacity);
            allocated = capacity;
        }
        if (grownData == nullptr) {
            return nullptr;
        }
        buffer.data_ = static_cast<char*>(grownData);
        buffer.allocated_ = allocated;
    }
    buffer.capacity_ = capacity;
    return buffer.data_;
}

uint32_t ReceiveLine(FT_HANDLE ftHandle, ResponseBuffer& buffer) {
    buffer.length_ = 0;
    for (;;) {
        char byte = 0;
        bool silent = false;
        if (const uint32_t result = ReadByte(ftHandle, byte, silent); result != KVX7_OK) {
            return result;
        }
        // At the largest length, adding 1 would wrap to 0 and pass as already reserved.
        if (buffer.length_ == std::numeric_limits<uint32_t>::max() || ReserveBuffer(buffer, buffer.length_ + 1) == nullptr) {
            return KVX7_ERR_MEMORY;
        }
        buffer.data_[buffer.length_++] = byte;
        if (byte == kCR) {
            return KVX7_OK;
        }
    }
}

uint32_t ReceiveBlock(FT_HANDLE ftHandle, char* bytes, uint32_t maxCount, uint32_t* count) {
    *count = 0;
    bool endsAtCR = false;
    while (*count < maxCount) {
        char byte = 0;
        bool silent = false;
        if (const uint32_t result = ReadByte(ftHandle, byte, silent); result != KVX7_OK) {
            return result;
        }
        bytes[(*count)++] = byte;
        // Decided once, at the fourth byte; in any other reply a CR is data and only maxCount ends
        // the transfer.
        if (*count == 4) {
            endsAtCR = ClassifyReply(bytes) == REPLY_ERROR;
        }
        if (endsAtCR && byte == kCR) {
            break;
        }
    }
    return KVX7_OK;
}

uint32_t ReceiveBounded(FT_HANDLE ftHandle, char* bytes, uint32_t maxCount, uint32_t* count, bool* silent) {
    *count = 0;
    *silent = false;
    while (*count < maxCount) {
        char byte = 0;
        if (const uint32_t result = ReadByte(ftHandle, byte, *silent); result != KVX7_OK) {
            return result;
        }
        bytes[(*count)++] = byte;
        if (byte == kCR) {
            break;
        }
    }
    return KVX7_OK;
}

}  // namespace kvx7
