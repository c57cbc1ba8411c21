// How the front ends (kvx7ctl, kvx7-web and its MQTT bridge) read JSON that comes from outside
// (a backup file, a request body, a broker's message) and how they quote a value of it in a
// message.
//
// A value nested thousands deep fits easily in a small body, and everything that walks a JSON
// value (copy, dump, compare) recurses once per level: it would end the program on its stack.
// Such text is refused while it is parsed, before any value deeper than kMaxJsonDepth exists;
// the parser itself keeps its levels on the heap. Nothing a front end reads comes near the
// limit: a backup file nests four levels deep.
#ifndef KVX7_FRONTEND_JSON_READING_H
#define KVX7_FRONTEND_JSON_READING_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kvx7front {

using Json = nlohmann::ordered_json;

// Arrays and objects within each other, the outermost counted as the first level.
inline constexpr int kMaxJsonDepth = 64;
// The bytes of a value or text from outside that a message quotes; the rest is cut.
inline constexpr std::size_t kQuotedBytes = 40;

// A text as valid UTF-8 (what is not becomes U+FFFD, by the JSON library's own rules) and at
// most kQuotedBytes long, cut at a character with "..." after it: what a message may quote of
// anything from outside.
inline std::string ShortText(std::string_view text) {
    std::string valid = Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
    valid = Json::parse(valid).get<std::string>();
    if (valid.size() <= kQuotedBytes) {
        return valid;
    }
    std::size_t cut = kQuotedBytes;
    while (cut > 0 && (static_cast<unsigned char>(valid[cut]) & 0xC0) == 0x80) {
        --cut;  // not inside a character
    }
    return valid.substr(0, cut) + "...";
}

// The JSON text of a value, shortened as ShortText: "[[[[[[[[...", "\"aaaaaaaa...".
inline std::string ShortJson(const Json& value) { return ShortText(value.dump(-1, ' ', false, Json::error_handler_t::replace)); }

// The value of a JSON text from outside, or nothing, and problem says why in words that follow
// the name of what was read ("the body ", "FILE "): "is not JSON: parse error at line 1,
// column 9: ..." (the parser's words, what it last read shortened), or "nests arrays and
// objects deeper than 64 levels".
inline std::optional<Json> ReadJson(std::string_view text, std::string& problem) {
    struct TooDeep {};
    const Json::parser_callback_t depthLimit = [](int depth, Json::parse_event_t event, Json&) {
        // depth counts the levels already open around the one that starts.
        if ((event == Json::parse_event_t::array_start || event == Json::parse_event_t::object_start) && depth >= kMaxJsonDepth) {
            throw TooDeep{};
        }
        return true;
    };
    try {
        return Json::parse(text, depthLimit);
    } catch (const TooDeep&) {
        problem = "nests arrays and objects deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    } catch (const Json::exception& error) {
        // The parser's own words after its "[json.exception.parse_error.101] " tag. What it last
        // read, and what follows, is quoted from the text, which may be any bytes of any length.
        std::string words = error.what();
        if (const std::size_t tag = words.find("] "); tag != std::string::npos) {
            words.erase(0, tag + 2);
        }
        for (const std::string_view quote : {"; last read: ", "number overflow parsing "}) {
            if (const std::size_t at = words.find(quote); at != std::string::npos) {
                words = words.substr(0, at + quote.size()) + ShortText(std::string_view(words).substr(at + quote.size()));
                break;
            }
        }
        problem = "is not JSON: " + words;
    }
    return std::nullopt;
}

}  // namespace kvx7front

#endif  // KVX7_FRONTEND_JSON_READING_H
