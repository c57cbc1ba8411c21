/*
 * Formats messages only while an observer is installed, handing it text that lives just for the
 * call, and keeps the current operation's name as a bare pointer.
 */
#include "link/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace kvx7 {
namespace {

std::atomic<const char*> operationName{""};
std::atomic<TraceObserver> traceObserver{nullptr};

}  // namespace

void TraceLog(const char* format, ...) {
    // Loaded once, so an observer removed meanwhile cannot turn null between the test and the
    // call.
    const TraceObserver observer = traceObserver.load(std::memory_order_acquire);
    if (observer == nullptr) {
        return;  // the library's sink: messages are dropped unformatted
    }
    va_list args;
    va_start(args, format);
    // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
    // formatting pass.
    va_list sizing;
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) {
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    observer(text.c_str());
}

void SetOperationName(const char* name) { operationName.store(name, std::memory_order_relaxed); }

const char* OperationName() { return operationName.load(std::memory_order_relaxed); }

bool TraceObserved() { return traceObserver.load(std::memory_order_acquire) != nullptr; }

void SetTraceObserver(TraceObserver observer) { traceObserver.store(observer, std::memory_order_release); }

}  // namespace kvx7
