// The steps every exchange engine runs, in this order: purge; the engine's own argument
// checks; build the request; trace and write it in one FT_Write; receive the reply; reserve
// and terminate it; trace it; classify it; check its length and its BCC or "**"; convert
// the data; trace the completion. Each engine has its own wording for some messages and
// leaves some traces out: EngineTexts carries those differences, so the steps exist once.
//
// An Exchange also keeps its handle's line in step (link/line_step.h): one that fails once
// its request was written leaves the handle marked out of step; on a handle so marked, Send
// first lets the line go quiet and the receive drops a reply that another follows at once.
#ifndef KVX7_LINK_EXCHANGE_H
#define KVX7_LINK_EXCHANGE_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "KVX7_DLL64.h"
#include "d2xx.h"
#include "link/reply.h"
#include "link/trace.h"

namespace kvx7 {

struct EngineTexts {
    const char* invalidParameter;  // argument refused
    const char* sendFailed;        // FT_Write status
    const char* receiveFailed;     // receive status
    const char* controllerError;   // error reply
    bool traceFrames;              // "<Send Command : %s>" and "<Receive Command : %s>"
};

// Messages shared by every engine.
inline constexpr const char kSendTimeout[] = "%s(), <ERROR : Send timeout>\n";
inline constexpr const char kShortageMemory[] = "%s(), <ERROR : Shortage Memory>\n";
inline constexpr const char kInvalidOperation[] = "%s(), <ERROR : Invalid Operation>\n";
inline constexpr const char kNormalComplete[] = "%s(), <Normal Complete>\n";

// True when the two characters at offset are the reply's BCC over the bytes before them
// (bcc on) or "**" (bcc off). The field must lie within the length bytes received.
bool CheckCodeField(const char* reply, std::size_t length, std::size_t offset, bool bcc);

// Both queues discarded; the status is never looked at.
void PurgePort(FT_HANDLE ftHandle);

class Exchange {
public:
    Exchange(FT_HANDLE ftHandle, const EngineTexts& texts);
    ~Exchange();
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    FT_HANDLE handle() const { return handle_; }
    const EngineTexts& texts() const { return texts_; }

    // Traces an engine message, the operation's name first, and returns result.
    template <typename... Args>
    uint32_t Report(uint32_t result, const char* format, Args... args) const {
        TraceLog(format, OperationName(), args...);
        return result;
    }
    uint32_t RejectParameter() const { return Report(KVX7_ERR_PARAMETER, texts_.invalidParameter); }
    uint32_t InvalidOperation() const { return Report(KVX7_ERR_COMMUNICATION, kInvalidOperation); }
    uint32_t ShortageMemory() const { return Report(KVX7_ERR_MEMORY, kShortageMemory); }

    // Traces the engine's completion message and returns KVX7_OK: the reply was the
    // exchange's own, so the line is in step.
    template <typename... Args>
    uint32_t Complete(const char* format, Args... args) {
        settled_ = true;
        return Report(KVX7_OK, format, args...);
    }

    // Traces (where the engine does) and writes the request in one call. text is the frame
    // followed by a NUL.
    uint32_t Send(std::span<const char> frame, const char* text);

    // Receives one reply up to its CR, makes room for at least minimumStorage bytes and a
    // NUL after it, traces it (where the engine does) and classifies it: an error reply is
    // decoded and gives KVX7_ERR_CONTROLLER, anything but a normal reply
    // KVX7_ERR_COMMUNICATION.
    uint32_t ReceiveReply(uint32_t minimumStorage);

    // After a counted or bounded receive: true when the line was out of step and more bytes
    // follow the reply at once, so that what was received may be (or begin with) a late
    // reply. False at once, without looking, on a line in step.
    bool Trailing() const;
    // On a line out of step, the frames that may be dropped as late before one is taken.
    static constexpr int kLateFramesDropped = 16;

    // Classifies a received reply; for an error reply the controller's code is decoded
    // (a whole error reply: the line is in step).
    uint32_t Classify(const char* reply, std::size_t length);

    // The reply received by ReceiveReply, without its NUL.
    std::string_view reply() const { return reply_.text(); }
    bool CodeFieldValid(std::size_t offset, bool bcc) const {
        return CheckCodeField(reply_.data(), reply_.length(), offset, bcc);
    }

private:
    FT_HANDLE handle_;
    const EngineTexts& texts_;
    ResponseBuffer reply_;
    bool outOfStep_;        // the handle was out of step when the exchange began
    bool sent_ = false;     // the request's write was attempted
    bool settled_ = false;  // a reply was taken as the exchange's own: complete, or an error reply
};

}  // namespace kvx7

#endif  // KVX7_LINK_EXCHANGE_H
