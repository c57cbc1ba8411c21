// What the library's trace sink would have printed during a test. Available when the test
// program links the library's code directly; a program linked against the shared library
// cannot see it, and then available() is false and lines() stays empty.
#ifndef KVX7_TESTS_TRACE_CAPTURE_H
#define KVX7_TESTS_TRACE_CAPTURE_H

#include <string>
#include <vector>

namespace kvx7::test {

class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    static bool available();
    std::vector<std::string> lines() const;
    void clear();
};

}  // namespace kvx7::test

// Asserts the messages traced so far, where traces can be seen.
#define EXPECT_TRACES(capture, ...)                                                 \
    do {                                                                            \
        if (::kvx7::test::TraceCapture::available()) {                              \
            EXPECT_EQ((capture).lines(), (std::vector<std::string>{__VA_ARGS__}));  \
        }                                                                           \
    } while (0)

#endif  // KVX7_TESTS_TRACE_CAPTURE_H
