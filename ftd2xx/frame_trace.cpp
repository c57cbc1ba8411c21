#include "frame_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace ftd2xx {
namespace {

struct TraceSink {
    std::mutex lock;
    std::FILE* file = nullptr;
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
        file = std::fopen(target, "a");
        owned = file != nullptr;
        if (file == nullptr) {
            std::fprintf(stderr, "ftd2xx: FTD2XX_TRACE: cannot open '%s' for writing; frame trace off\n", target);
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
    const long long dayMicros = now % (86400LL * 1000000);
    const std::string shown = ShowBytes(bytes);
    std::lock_guard guard(sink.lock);
    std::fprintf(sink.file, "%02lld:%02lld:%02lld.%06lld %.*s %-7.*s %s\n", dayMicros / 3600000000LL, dayMicros / 60000000LL % 60,
                 dayMicros / 1000000 % 60, dayMicros % 1000000, static_cast<int>(serial.size()), serial.data(),
                 static_cast<int>(kind.size()), kind.data(), shown.c_str());
    std::fflush(sink.file);
}

}  // namespace ftd2xx
