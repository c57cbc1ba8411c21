// The trace sink and the name of the device operation in progress.
//
// Every message of the library passes through TraceLog at a fixed point of each operation.
// The sink discards them: the library formats nothing and writes no trace anywhere. Tests
// install an observer (not exported) to see what would have been printed.
#ifndef KVX7_LINK_TRACE_H
#define KVX7_LINK_TRACE_H

namespace kvx7 {

#if defined(__GNUC__)
#define KVX7_PRINTF_FORMAT(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define KVX7_PRINTF_FORMAT(fmt, first)
#endif

// printf-style trace sink.
void TraceLog(const char* format, ...) KVX7_PRINTF_FORMAT(1, 2);

// The exported name of the device operation most recently begun, as the engines' messages
// print it. Names are string literals, so the operation keeps a pointer rather than a copy;
// the pointer is atomic because every thread sets it. Empty until the first operation.
void SetOperationName(const char* name);
const char* OperationName();

// True while an observer is installed; lets a long run of per-point messages be skipped
// as a whole when nobody looks at them.
bool TraceObserved();

// Test observer: receives each message as TraceLog would have printed it. Null switches
// formatting off again.
using TraceObserver = void (*)(const char* text);
void SetTraceObserver(TraceObserver observer);

}  // namespace kvx7

#endif  // KVX7_LINK_TRACE_H
