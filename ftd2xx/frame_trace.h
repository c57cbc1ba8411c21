// The frame trace for people debugging a host program: with FTD2XX_TRACE naming a file (or
// "stderr"), every purge, request and reply is written as one line with a UTC time stamp
// and the device's serial number; printable bytes as text, the rest as <hex>. Off when the
// variable is unset or empty.
#ifndef FTD2XX_FRAME_TRACE_H
#define FTD2XX_FRAME_TRACE_H

#include <string>
#include <string_view>

namespace ftd2xx {

bool FrameTraceOn();
// kind: "purge", "request", "reply" and the like; bytes shown as the trace shows them.
void TraceFrame(std::string_view serial, std::string_view kind, std::string_view bytes);
// How the trace shows bytes: printable ASCII as it is, anything else (CR included) as <0D>.
std::string ShowBytes(std::string_view bytes);

}  // namespace ftd2xx

#endif  // FTD2XX_FRAME_TRACE_H
