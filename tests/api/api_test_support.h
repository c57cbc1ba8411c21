// Helpers of the C++ API tests: naming the virtual controllers, reading the driver's frame
// trace, catching the kvx7::Error of a call.
#ifndef KVX7_TESTS_API_TEST_SUPPORT_H
#define KVX7_TESTS_API_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kvx7/error.hpp"

namespace kvx7::test {

// The file the driver writes its frame trace to; api_test_main.cpp points FTD2XX_TRACE at it
// before the driver is first used.
inline constexpr const char* kTraceFile = "kvx7_api_trace.log";

inline void SetEnvironment(const char* name, const std::string& value) {
#if defined(_WIN32)
    _putenv((std::string(name) + "=" + value).c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

// The virtual controllers the driver lists from now on (FTD2XX_VIRTUAL).
inline void SetVirtual(const std::string& value) { SetEnvironment("FTD2XX_VIRTUAL", value); }

inline std::string ReadTraceFile() {
    std::string text;
    if (std::FILE* file = std::fopen(kTraceFile, "rb")) {
        char chunk[4096];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            text.append(chunk, n);
        }
        std::fclose(file);
    }
    return text;
}

// The trace written from its construction on. A line reads
// "HH:MM:SS.micros SERIAL KIND    BYTES", the bytes printable as they are and others as <0D>.
class FrameTrace {
public:
    FrameTrace() : start_(ReadTraceFile().size()) {}

    // The request frames the controller of this serial number received, as the trace shows them.
    std::vector<std::string> Requests(std::string_view serial) const {
        const std::string text = ReadTraceFile();
        std::vector<std::string> requests;
        const std::string marker = " " + std::string(serial) + " request ";
        std::size_t at = start_;
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) {
                end = text.size();
            }
            std::string line = text.substr(at, end - at);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();  // a Windows driver writes its text file with CR LF
            }
            if (const std::size_t found = line.find(marker); found != std::string::npos) {
                requests.push_back(line.substr(found + marker.size()));
            }
            at = end + 1;
        }
        return requests;
    }
    // Of those, the ones that start with this frame text ("%EE#RLA3").
    std::size_t CountRequests(std::string_view serial, std::string_view prefix) const {
        std::size_t n = 0;
        for (const std::string& request : Requests(serial)) {
            n += request.starts_with(prefix) ? 1 : 0;
        }
        return n;
    }

private:
    std::size_t start_;
};

// The kvx7::Error that call throws; a test failure when it throws none.
template <typename Call>
kvx7::Error Thrown(Call&& call) {
    try {
        call();
    } catch (const kvx7::Error& error) {
        return error;
    }
    ADD_FAILURE() << "no kvx7::Error was thrown";
    return kvx7::Error("(nothing thrown)", 0, 0, kvx7::ResultContext::Api);
}

}  // namespace kvx7::test

#endif  // KVX7_TESTS_API_TEST_SUPPORT_H
