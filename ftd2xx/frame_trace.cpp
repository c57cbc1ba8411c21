/*
 * Writes trace lines to a sink that is built once, by the first call that asks whether tracing is
 * on or has something to trace. The variable therefore counts as it stands at that moment, and
 * later changes have no effect. Each line is put together without the lock, and only the write
 * itself is serialised.
 */
#include "frame_trace.h"

#include "driver_messages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace ftd2xx {
namespace {

struct TraceSink {
    std::mutex lock;
    std::FILE* file = nullptr;
    // True only for a file opened here, so the destructor leaves stderr open.
    bool owned = false;

    TraceSink() {
        const char* target = std::getenv("FTD2XX_TRACE");
        if (target == nullptr || *target == '\0') {
            return;
        }
        if (std::string_view(target) == "stderr") {
            file = stderr;
            return;
        }
        // Append mode keeps the lines of earlier runs.
        file = std::fopen(target, "a");
        owned = file != nullptr;
        if (file == nullptr) {
            DriverWarning("FTD2XX_TRACE: cannot open '" + std::string(target) + "' for writing; frame trace off");
        }
    }
    ~TraceSink() {
        if (owned) {
            std::fclose(file);
        }
    }
};

TraceSink& Sink() {
    static TraceSink sink;
    return sink;
}

}  // namespace

bool FrameTraceOn() { return Sink().file != nullptr; }

std::string ShowBytes(std::string_view bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // '<' is escaped too, so that a '<' in the output can only start an escape: "A<" and CR
        // show as "A<3C><0D>".
        if (byte >= 0x20 && byte < 0x7F && byte != '<') {
            shown += c;
        } else {
            shown += '<';
            shown += hex[byte >> 4];
            shown += hex[byte & 15];
            shown += '>';
        }
    }
    return shown;
}

void TraceFrame(std::string_view serial, std::string_view kind, std::string_view bytes) {
    TraceSink& sink = Sink();
    if (sink.file == nullptr) {
        return;
    }
    using namespace std::chrono;
    const auto now = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Microseconds since midnight UTC: 3723000004 is stamped 01:02:03.000004.
    const long long dayMicros = now % (86400LL * 1000000);
    const std::string shown = ShowBytes(bytes);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02lld:%02lld:%02lld.%06lld ", dayMicros / 3600000000LL, dayMicros / 60000000LL % 60,
                  dayMicros / 1000000 % 60, dayMicros % 1000000);
    std::string padded(kind);
    // Short kinds are padded to the width of "request" so that the bytes line up; longer ones are
    // not cut.
    padded.resize(std::max<std::size_t>(padded.size(), 7), ' ');
    const std::string line = stamp + std::string(serial) + " " + padded + " " + shown;
    // Stamps are taken before the lock, so lines of two threads may stand slightly out of time
    // order.
    std::lock_guard guard(sink.lock);
    WriteLine(sink.file, "trace", line);
}

}  // namespace ftd2xx
