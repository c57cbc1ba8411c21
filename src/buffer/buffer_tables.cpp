#include "buffer/buffer_tables.h"

#include "engines/value_text.h"

namespace kvx7 {

void FormatPointRange(uint32_t start, uint32_t end, char* out) {
    FormatFiveDigits(start, out);
    FormatFiveDigits(end, out + kFiveDigits);
}

}  // namespace kvx7
