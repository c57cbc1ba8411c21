// Counts: a sign and ten digits, exact reply lengths (21 after a read, 10 after a write).
// A value read is converted as a signed 32-bit number and kept as its bit pattern, so
// "-0000000005" arrives as 4294967291 and fails the limits.
#include "engines/command_tables.h"
#include "engines/engines.h"
#include "engines/setting_engine.h"
#include "engines/value_text.h"

namespace kvx7 {
namespace {

struct LongCodec {
    using Value = KVX7_DWORD;
    using Row = LongCommandRow;
    static constexpr std::size_t kWidth = kCountText;
    static constexpr const EngineTexts& kTexts = kCountEngineTexts;
    static constexpr bool kExactLength = true;
    static constexpr const char* kWriteComplete = "*** %s() *** <Normal Complete>\n";

    static const Row& RowAt(int32_t index) { return LongCommandTable[static_cast<std::size_t>(index)]; }
    static bool Accepts(const Row& row, Value value) { return WithinUnsignedLimits(row, value); }
    static uint32_t RejectValue(const Exchange& exchange, Value value) { return RejectUnsignedValue(exchange, value); }
    static void Format(const Row&, Value value, char* text) { FormatCountText(value, text); }
    static int CheckShape(const char* text) { return CheckSignedInteger(text); }
    static Value Parse(const char* text) { return static_cast<uint32_t>(ParseCountText(text)); }
    static bool InLimits(const Row& row, Value value) { return WithinUnsignedLimits(row, value); }
};

}  // namespace

uint32_t ExecLongCommand(int32_t index, FT_HANDLE ftHandle, char unitCode, uint32_t dwRW, KVX7_DWORD* lpData, unsigned char bBcc) {
    return ExecSettingCommand<LongCodec>(index, ftHandle, unitCode, dwRW, lpData, bBcc);
}

}  // namespace kvx7
