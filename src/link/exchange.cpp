#include "link/exchange.h"

#include <algorithm>

#include "link/frame.h"
#include "link/result.h"

namespace kvx7 {

bool CheckCodeField(const char* reply, std::size_t length, std::size_t offset, bool bcc) {
    if (offset + 2 > length) {
        return false;  // too short to hold the field
    }
    return (bcc ? CheckBcc(reply, offset, reply + offset) : CheckNoBcc(reply + offset)) == 0;
}

void PurgePort(FT_HANDLE ftHandle) { static_cast<void>(FT_Purge(ftHandle, FT_PURGE_RX | FT_PURGE_TX)); }

uint32_t Exchange::Send(std::span<const char> frame, const char* text) const {
    if (texts_.traceFrames) {
        TraceLog("%s(), <Send Command : %s>\n", OperationName(), text);
    }
    uint32_t written = 0;
    const auto size = static_cast<uint32_t>(frame.size());
    const FT_STATUS status = FT_Write(handle_, const_cast<char*>(frame.data()), size, &written);
    if (status != FT_OK) {
        return Report(status, texts_.sendFailed);
    }
    if (written != size) {
        return Report(KVX7_ERR_COMMUNICATION, kSendTimeout);
    }
    return KVX7_OK;
}

uint32_t Exchange::ReceiveReply(uint32_t minimumStorage) {
    if (const uint32_t result = ReceiveLine(handle_, reply_); result != KVX7_OK) {
        return Report(result, texts_.receiveFailed);
    }
    const uint32_t length = reply_.length();
    char* data = ReserveBuffer(reply_, std::max(length + 1, minimumStorage));
    if (data == nullptr) {
        return ShortageMemory();
    }
    data[length] = '\0';
    if (texts_.traceFrames) {
        TraceLog("%s(), <Receive Command : %s>\n", OperationName(), data);
    }
    return Classify(data, length);
}

uint32_t Exchange::Classify(const char* reply, std::size_t length) const {
    switch (ClassifyReply(reply)) {
    case REPLY_NORMAL:
        return KVX7_OK;
    case REPLY_ERROR: {
        // The two code characters follow the '!'; a reply that ends sooner reads its CR
        // and terminator there, which do not convert.
        const char code[2] = {length > 4 ? reply[4] : '\0', length > 5 ? reply[5] : '\0'};
        DecodeControllerError(code);
        return Report(KVX7_ERR_CONTROLLER, texts_.controllerError);
    }
    default:
        return InvalidOperation();
    }
}

}  // namespace kvx7
