/*
 * Keeps one failure text per thread and builds such texts from an errno value, the step that
 * failed and facts about the device. The caller collects the facts; nothing here touches the
 * device. The exported function reads the text of the calling thread, so it must be called on the
 * thread whose open failed.
 */
#include "open_failure.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "d2xx.h"

namespace ftd2xx {
namespace {

// Per thread, as the status it explains: an open on another thread does not overwrite it.
thread_local std::string openFailure;

}  // namespace

void ClearOpenFailure() { openFailure.clear(); }

void SetOpenFailure(std::string text) { openFailure = std::move(text); }

std::string DescribeOpenFailure(std::string_view path, OpenStep step, int error, const DeviceFacts& facts) {
    std::string text(path);
    text += ": ";
    // Locked by another program, or opened by one in exclusive mode.
    if ((step == OpenStep::Lock && (error == EWOULDBLOCK || error == EAGAIN)) || (step == OpenStep::Open && error == EBUSY)) {
        text += "in use by another program";
        text += facts.holder.empty() ? "" : ", " + facts.holder;
        return text + "; end it, or open another controller";
    }
    // ENOTTY is what the terminal calls give for a path that opens but is no terminal, such as a
    // regular file.
    if (step == OpenStep::Configure && error == ENOTTY) {
        return text + "not a serial device (" + std::strerror(error) + ")";
    }
    text += std::strerror(error);
    if (error == EACCES || error == EPERM) {
        text += "; ";
        // Without a known group the hint stays general.
        text += facts.group.empty() ? "ask for access to the device"
                                    : "add your user to group '" + facts.group + "' (then log in again)";
        text += ", or give the device a udev rule with GROUP or MODE";
    } else if (error == ENOENT || error == ENODEV || error == ENXIO) {
        text += "; the device has gone (unplugged, or its simulator ended)";
    }
    return text;
}

}  // namespace ftd2xx

extern "C" FTD2XX_API uint32_t FTD2XX_GetOpenFailure(char* text, uint32_t size) {
    const std::string& reason = ftd2xx::openFailure;
    // A null text or zero size copies nothing but still returns the length, so a caller can ask
    // for it first. With size 8 and a reason of 20 characters, 7 are copied, the NUL goes to
    // text[7] and 20 is returned.
    if (text != nullptr && size > 0) {
        const std::size_t n = reason.size() < size - 1 ? reason.size() : size - 1;
        std::memcpy(text, reason.data(), n);
        text[n] = '\0';
    }
    return static_cast<uint32_t>(reason.size());
}
