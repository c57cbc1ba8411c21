// Signed decimal settings: decimal text. The reply's total length is not demanded: its
// fields are taken at their fixed offsets and anything between the BCC and the CR is
// ignored. A value that is not a number is refused like one outside the limits.
#include <cmath>

#include "engines/command_tables.h"
#include "engines/engines.h"
#include "engines/setting_engine.h"
#include "engines/value_text.h"

namespace kvx7 {
namespace {

inline constexpr EngineTexts kDecimalEngineTexts{
    "%s(), <ERROR : Invalid Parameter>\n",
    "%s(), <ERROR : Send failed>\n",
    "%s(), <ERROR : Receive failed>\n",
    "%s(), <ERROR : Controler Error>\n",
    true,
};

struct RealCodec {
    using Value = double;
    using Row = RealCommandRow;
    static constexpr std::size_t kWidth = kDecimalText;
    static constexpr const EngineTexts& kTexts = kDecimalEngineTexts;
    static constexpr bool kExactLength = false;
    static constexpr const char* kWriteComplete = "*** %s()*** <Normal Complete>\n";

    static const Row& RowAt(int32_t index) { return RealCommandTable[static_cast<std::size_t>(index)]; }
    static bool Accepts(const Row& row, Value value) { return !std::isnan(value) && InLimits(row, value); }
    static uint32_t RejectValue(const Exchange& exchange, Value) { return exchange.RejectParameter(); }
    static void Format(const Row& row, Value value, char* text) { FormatDecimalText(value, row.threeDecimals != 0, text); }
    static int CheckShape(const char* text) { return CheckSignedDecimal(text); }
    static Value Parse(const char* text) { return ParseDecimalText(text); }
    static bool InLimits(const Row& row, Value value) { return !(value < row.minimum) && !(value > row.maximum); }
};

}  // namespace

uint32_t ExecRealCommand(int32_t index, FT_HANDLE ftHandle, char unitCode, uint32_t dwRW, double* lpData, unsigned char bBcc) {
    return ExecSettingCommand<RealCodec>(index, ftHandle, unitCode, dwRW, lpData, bBcc);
}

}  // namespace kvx7
