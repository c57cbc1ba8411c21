// Integer settings: five digits with leading zeros, exact reply lengths (15 after a read,
// 10 after a write).
#include "engines/command_tables.h"
#include "engines/engines.h"
#include "engines/setting_engine.h"
#include "engines/value_text.h"

namespace kvx7 {
namespace {

// Supplies the integer-specific half of ExecSettingCommand as static members: row lookup, limits,
// and conversion between a value and its digits. It holds no state, so the template needs only the
// type.
struct IntCodec {
    using Value = KVX7_DWORD;
    using Row = IntCommandRow;
    static constexpr std::size_t kWidth = kFiveDigits;
    static constexpr const EngineTexts& kTexts = kCountEngineTexts;
    static constexpr bool kExactLength = true;
    static constexpr const char* kWriteComplete = "*** %s() *** <Normal Complete>\n";

    // The index is used directly as a position: settings occupy 0 to 85, and the closing row sits
    // at 86 although its index field is -1.
    static const Row& RowAt(int32_t index) { return IntCommandTable[static_cast<std::size_t>(index)]; }
    static bool Accepts(const Row& row, Value value) { return WithinUnsignedLimits(row, value); }
    static uint32_t RejectValue(const Exchange& exchange, Value value) { return RejectUnsignedValue(exchange, value); }
    // Any value within its row's limits fits the five digits, because FitsFiveDigits rejects at
    // compile time a table maximum of 100000 or more; the largest now is 96000.
    static void Format(const Row&, Value value, char* text) { FormatFiveDigits(value, text); }
    static int CheckShape(const char* text) { return CheckDigits(text, kFiveDigits); }
    static Value Parse(const char* text) { return ParseFiveDigits(text); }
    static bool InLimits(const Row& row, Value value) { return WithinUnsignedLimits(row, value); }
};

}  // namespace

// Index 76, for example, selects the row with codes RTH and WTH and limits 100 and 400.
uint32_t ExecIntCommand(int32_t index, FT_HANDLE ftHandle, char unitCode, uint32_t dwRW, KVX7_DWORD* lpData, unsigned char bBcc) {
    return ExecSettingCommand<IntCodec>(index, ftHandle, unitCode, dwRW, lpData, bBcc);
}

}  // namespace kvx7
