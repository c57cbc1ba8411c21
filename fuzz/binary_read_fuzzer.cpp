// The reply path of the binary buffered read (KVX7_GetBufferBinaryData): a counted receive in
// which any byte, CR included, may stand in the data.
//
// Input: as FixedWidthRead reads it (fuzz_support.h): flags, point range, then the reply.
#include "fuzz_support.h"

using kvx7::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const kvx7::fuzz::FixedWidthRead run(data, size, 4, &KVX7_GetBufferBinaryData);
    if (run.result != KVX7_OK) {
        return 0;
    }
    const std::size_t length = run.buffer.size() + 10;
    Require(run.reply.size() >= length && run.reply.substr(0, 4) == "%EE$", "a reply of the wrong length was accepted", run.result);
    Require(run.buffer.text() == run.reply.substr(7, run.buffer.size()), "the data differ from the reply's", run.result);
    return 0;
}
