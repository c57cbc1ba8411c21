#include "link/exchange.h"

#include <algorithm>

#include "link/frame.h"
#include "link/line_step.h"
#include "link/result.h"

namespace kvx7 {

bool CheckCodeField(const char* reply, std::size_t length, std::size_t offset, bool bcc) {
    if (offset + 2 > length) {
        return false;  // too short to hold the field
    }
    return (bcc ? CheckBcc(reply, offset, reply + offset) : CheckNoBcc(reply + offset)) == 0;
}

void PurgePort(FT_HANDLE ftHandle) { static_cast<void>(FT_Purge(ftHandle, FT_PURGE_RX | FT_PURGE_TX)); }

Exchange::Exchange(FT_HANDLE ftHandle, const EngineTexts& texts)
    : handle_(ftHandle), texts_(texts), outOfStep_(OutOfStep(ftHandle)) {}

Exchange::~Exchange() {
    if (sent_ && !settled_) {
        MarkOutOfStep(handle_);
    } else if (settled_ && outOfStep_) {
        MarkInStep(handle_);
    }
}

bool Exchange::Trailing() const { return outOfStep_ && MoreFollows(handle_); }

uint32_t Exchange::Send(std::span<const char> frame, const char* text) {
    if (outOfStep_) {
        DrainUntilQuiet(handle_);  // what is still coming belongs to an exchange that failed
    }
    sent_ = true;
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
    // On a line out of step, a reply that another follows at once was a late one.
    for (int dropped = 0;; ++dropped) {
        if (const uint32_t result = ReceiveLine(handle_, reply_); result != KVX7_OK) {
            return Report(result, texts_.receiveFailed);
        }
        if (!Trailing()) {
            break;
        }
        if (dropped == kLateFramesDropped) {
            return InvalidOperation();  // the line does not stop talking
        }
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

uint32_t Exchange::Classify(const char* reply, std::size_t length) {
    switch (ClassifyReply(reply)) {
    case REPLY_NORMAL:
        return KVX7_OK;
    case REPLY_ERROR: {
        // The two code characters follow the '!'; a reply that ends sooner reads its CR
        // and terminator there, which do not convert.
        const char code[2] = {length > 4 ? reply[4] : '\0', length > 5 ? reply[5] : '\0'};
        DecodeControllerError(code);
        settled_ = true;
        return Report(KVX7_ERR_CONTROLLER, texts_.controllerError);
    }
    default:
        return InvalidOperation();
    }
}

}  // namespace kvx7
