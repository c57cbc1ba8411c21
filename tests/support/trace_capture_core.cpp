/*
 * Keeps a copy of each message traced while a capture object lives. The constructor empties the
 * process-wide list before it registers the observer, the destructor unregisters it, and one mutex
 * covers every access to the list.
 */
#include <mutex>

#include "link/trace.h"
#include "support/trace_capture.h"

namespace kvx7::test {
namespace {

std::mutex lock;
std::vector<std::string> captured;

void Observe(const char* text) {
    std::lock_guard guard(lock);
    captured.emplace_back(text);
}

}  // namespace

TraceCapture::TraceCapture() {
    clear();
    SetTraceObserver(&Observe);
}
TraceCapture::~TraceCapture() { SetTraceObserver(nullptr); }
bool TraceCapture::available() { return true; }
std::vector<std::string> TraceCapture::lines() const {
    std::lock_guard guard(lock);
    return captured;
}
void TraceCapture::clear() {
    std::lock_guard guard(lock);
    captured.clear();
}

}  // namespace kvx7::test
