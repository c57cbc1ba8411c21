// The reply path of the normal buffered read (KVX7_GetBufferDataNormal).
//
// Input: as FixedWidthRead reads it (fuzz_support.h): flags, point range, then the reply.
#include "fuzz_support.h"

using kvx7::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    constexpr std::size_t kPointWidth = 11;
    const kvx7::fuzz::FixedWidthRead run(data, size, kPointWidth, &KVX7_GetBufferDataNormal);
    if (run.result != KVX7_OK) {
        return 0;
    }
    const std::string_view line = kvx7::fuzz::FirstLine(run.reply);
    Require(line.size() == run.buffer.size() + 10 && line.substr(0, 4) == "%EE$", "a reply of the wrong length was accepted",
            run.result);
    Require(run.buffer.text() == line.substr(7, run.buffer.size()), "the values differ from the reply's", run.result);
    for (std::size_t i = 0; i < run.range.points(); ++i) {
        Require(kvx7::reliability::DecimalText(run.buffer.data() + kPointWidth * i), "a value that is no decimal text was delivered",
                run.result);
    }
    return 0;
}
