// The front ends' reading of JSON from outside: nesting up to the limit read, beyond it refused
// however deep; the parser's complaints and the values quoted in messages short and valid UTF-8.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "json_reading.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using kvx7front::Json;

// Each bracket opened is closed, so the text is well-formed JSON at every depth from one up:
// Arrays(2) is "[[]]".
std::string Arrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

std::string Repeated(const std::string& text, std::size_t times) {
    std::string all;
    for (std::size_t i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

// The innermost 1 is a plain value and adds no level, so Objects(2), {"a": {"a": 1}}, is two deep
// and Objects(64) sits exactly on the limit.
std::string Objects(std::size_t levels) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) {
        text += "{\"a\": ";
    }
    text += "1";
    return text + std::string(levels, '}');
}

// Valid UTF-8 is what the JSON library writes without complaint.
bool ValidUtf8(const std::string& text) {
    // dump() with its default arguments throws type_error on ill-formed UTF-8, so the exception
    // itself is the answer and the written text is discarded.
    try {
        (void)Json(text).dump();
        return true;
    } catch (const Json::type_error&) {
        return false;
    }
}

TEST(ReadJson, ReadsUpToSixtyFourLevelsAndRefusesAnyDeeper) {
    const std::string tooDeep = "nests arrays and objects deeper than 64 levels";
    struct Case {
        std::string what;
        std::string text;
        bool read;
    };
    // Arrays and objects count towards one limit: 63 arrays in an object make 64 levels and are
    // read, 64 make 65 and are refused. Text that is both too deep and malformed must get the
    // depth message. Depth is what counts, not the number of brackets: the 50001 empty arrays side
    // by side never go below level two.
    const Case cases[] = {
        {"64 arrays", Arrays(64), true},
        {"65 arrays", Arrays(65), false},
        {"100000 arrays", Arrays(100000), false},
        {"64 objects", Objects(64), true},
        {"65 objects", Objects(65), false},
        {"100000 objects", Objects(100000), false},
        {"63 arrays in an object", "{\"value\": " + Arrays(63) + "}", true},
        {"64 arrays in an object", "{\"value\": " + Arrays(64) + "}", false},
        {"65 levels, then text that is not JSON", Arrays(65) + "]", false},
        {"brackets within a string are no levels", "\"" + std::string(100000, '[') + "\"", true},
        {"arrays side by side are no levels", "[" + Repeated("[],", 50000) + "[]]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string problem;
        const std::optional<Json> json = kvx7front::ReadJson(c.text, problem);
        EXPECT_EQ(json.has_value(), c.read) << problem;
        // The whole message is compared, and a successful read must leave problem empty.
        EXPECT_EQ(problem, c.read ? "" : tooDeep);
    }
}

TEST(ReadJson, TextThatIsNotJsonIsNamedByTheParserWithWhatItReadCutShort) {
    struct Case {
        std::string what;
        std::string text;
        std::string words;
    };
    // The columns count from 1. The cut-short object is 25 characters long, so its error falls at
    // column 26, just past the end. In the long string the quote is column 1 and the x's fill 2 to
    // 100001, which puts the control character at 100002.
    const Case cases[] = {
        {"cut short", R"({"target": "1", "value": )", "is not JSON: parse error at line 1, column 26: syntax error while parsing value"},
        {"a long string with a control character", "\"" + std::string(100000, 'x') + "\x01\"", "is not JSON: parse error at line 1, column 100002"},
        {"a byte that is not UTF-8", "\"\xFF\"", "invalid string: ill-formed UTF-8 byte"},
        {"a number too large", "1e999", "is not JSON: number overflow parsing '1e999'"},
        {"a long number too large", "1" + std::string(100000, '0') + "e999", "is not JSON: number overflow parsing '1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string problem;
        EXPECT_FALSE(kvx7front::ReadJson(c.text, problem));
        EXPECT_THAT(problem, HasSubstr(c.words));
        EXPECT_LT(problem.size(), 300u) << problem;  // the parser's words, and a few dozen bytes of the text
        EXPECT_TRUE(ValidUtf8(problem)) << problem;
    }
}

TEST(ShortJson, QuotesAFewDozenBytesAtACharacterBoundary) {
    struct Case {
        std::string what;
        Json value;
        std::string shown;
    };
    // The limit is 40 bytes of the written JSON, opening quote included: the long string shows the
    // quote and 39 x's, then the dots, and loses its closing quote. With é, the quote and 19
    // characters take 39 bytes; a twentieth would need bytes 40 and 41, so the cut falls back to
    // 39.
    const Case cases[] = {
        {"a number", Json::parse("12.0"), "12.0"},
        {"a short string", "two", "\"two\""},
        {"arrays 63 deep", Json::parse(Arrays(63)), std::string(40, '[') + "..."},
        {"a long string", std::string(100000, 'x'), "\"" + std::string(39, 'x') + "..."},
        // é is two bytes: the 40th byte would be the first half of one.
        {"two-byte characters", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                 "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kvx7front::ShortJson(c.value), c.shown);
    }
}

TEST(ShortText, MakesBytesThatAreNotUtf8Valid) {
    // The literal is split because a hex escape takes in every hex digit after it: "\xFF2" would
    // be read as one escape.
    EXPECT_EQ(kvx7front::ShortText("1\xFF" "2"), "1\xEF\xBF\xBD" "2");  // U+FFFD in place of the byte
    // 0xC3 opens a two-byte character, so a run of them holds no complete one. A replacement cut
    // in half would fail here too.
    EXPECT_TRUE(ValidUtf8(kvx7front::ShortText(std::string(100, '\xC3'))));
    EXPECT_THAT(kvx7front::ShortText(std::string(100, 'a')), StartsWith(std::string(40, 'a') + "..."));
}

}  // namespace
