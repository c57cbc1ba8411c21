/*
 * Stub capture that records nothing: available() returns false, so EXPECT_TRACES skips its
 * comparison.
 */
#include "support/trace_capture.h"

namespace kvx7::test {

TraceCapture::TraceCapture() = default;
TraceCapture::~TraceCapture() = default;
bool TraceCapture::available() { return false; }
std::vector<std::string> TraceCapture::lines() const { return {}; }
void TraceCapture::clear() {}

}  // namespace kvx7::test
