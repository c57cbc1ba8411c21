#include "driver_messages.h"

#include <cstdlib>

namespace ftd2xx {
namespace {

// A JSON string's text: quotes, backslashes and control characters escaped; other bytes as
// they are (the driver's texts are ASCII but for the paths people give it).
std::string Escaped(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size() + 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += c;
        } else if (byte < 0x20) {
            escaped += "\\u00";
            escaped += hex[byte >> 4];
            escaped += hex[byte & 15];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace

bool JsonMessages() {
    const char* form = std::getenv("FTD2XX_MESSAGES");
    return form != nullptr && std::string_view(form) == "json";
}

void WriteLine(std::FILE* file, std::string_view key, std::string_view line) {
    std::string text;
    if (file == stderr && JsonMessages()) {
        text = "{\"" + std::string(key) + "\": \"" + Escaped(line) + "\"}\n";
    } else {
        text = std::string(line) + "\n";
    }
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

void DriverWarning(std::string_view text) { WriteLine(stderr, "warning", "ftd2xx: " + std::string(text)); }

}  // namespace ftd2xx
