// How kvx7::Error names a result number and writes its text. The library's codes and the
// driver's FT_STATUS values share one number, and 4, 5, 6 and 9 stand for both: the context
// of the call decides which is named, and both are named where nothing tells them apart.
#include <gtest/gtest.h>

#include <string>

#include "kvx7/error.hpp"

namespace {

using kvx7::ResultContext;

struct NameCase {
    uint32_t result;
    int32_t controllerCode;
    ResultContext context;
    const char* name;
};

const NameCase kNames[] = {
    {0, 0, ResultContext::Device, "KVX7_OK"},
    {0, 0, ResultContext::Link, "KVX7_OK"},
    // 4: the controller's error reply when it came with a code, else the driver's I/O error.
    {4, 0x06, ResultContext::Device, "KVX7_ERR_CONTROLLER"},
    {4, -1, ResultContext::Device, "KVX7_ERR_CONTROLLER"},
    {4, 0, ResultContext::Device, "FT_IO_ERROR"},
    {4, 0, ResultContext::Link, "FT_IO_ERROR"},
    // 5: the library's refusal or the driver short of resources; only the API's own refusal
    // and a link call can tell.
    {5, 0, ResultContext::Device, "KVX7_ERR_PARAMETER or FT_INSUFFICIENT_RESOURCES"},
    {5, 0, ResultContext::Api, "KVX7_ERR_PARAMETER"},
    {5, 0, ResultContext::Link, "KVX7_ERR_PARAMETER or FT_INSUFFICIENT_RESOURCES"},
    // 6 and 9: an exchange never passes the arguments the driver's statuses of these numbers
    // answer, so on a device operation they are the library's.
    {6, 0, ResultContext::Device, "KVX7_ERR_COMMUNICATION"},
    {6, 0, ResultContext::Link, "FT_INVALID_PARAMETER"},
    {9, 0, ResultContext::Device, "KVX7_ERR_MEMORY"},
    {9, 0, ResultContext::Link, "FT_DEVICE_NOT_OPENED_FOR_WRITE"},
    // Driver statuses that are no library code, in any context.
    {1, 0, ResultContext::Device, "FT_INVALID_HANDLE"},
    {2, 0, ResultContext::Link, "FT_DEVICE_NOT_FOUND"},
    {3, 0, ResultContext::Link, "FT_DEVICE_NOT_OPENED"},
    {18, 0, ResultContext::Device, "FT_OTHER_ERROR"},
    {19, 0, ResultContext::Link, "FT_DEVICE_LIST_NOT_READY"},
    // Numbers nobody defines.
    {20, 0, ResultContext::Link, "FT_STATUS 20"},
    {77, 0, ResultContext::Device, "FT_STATUS 77"},
    {4294967295u, 0, ResultContext::Device, "FT_STATUS 4294967295"},
};

TEST(ResultName, NamesTheNumberItsContextShows) {
    for (const NameCase& row : kNames) {
        SCOPED_TRACE(std::to_string(row.result) + " code " + std::to_string(row.controllerCode) + " context " +
                     std::to_string(static_cast<int>(row.context)));
        EXPECT_EQ(kvx7::ResultName(row.result, row.controllerCode, row.context), row.name);
        const kvx7::Error error("KVX7_OutSpan", row.result, row.controllerCode, row.context);
        EXPECT_EQ(error.name(), row.name);
        EXPECT_EQ(error.result(), row.result);
        EXPECT_EQ(error.controllerCode(), row.controllerCode);
        EXPECT_EQ(error.operation(), "KVX7_OutSpan");
    }
}

struct TextCase {
    const char* operation;
    uint32_t result;
    int32_t controllerCode;
    ResultContext context;
    const char* detail;
    const char* text;
    bool controllerError;
};

const TextCase kTexts[] = {
    {"KVX7_OutSpan", 4, 0x06, ResultContext::Device, "", "KVX7_OutSpan: KVX7_ERR_CONTROLLER (4), controller code 0x06", true},
    {"KVX7_OutSpan", 4, 0x7F, ResultContext::Device, "", "KVX7_OutSpan: KVX7_ERR_CONTROLLER (4), controller code 0x7F", true},
    {"KVX7_OutSpan", 4, 0xAB, ResultContext::Device, "", "KVX7_OutSpan: KVX7_ERR_CONTROLLER (4), controller code 0xAB", true},
    {"KVX7_OutSpan", 4, -1, ResultContext::Device, "", "KVX7_OutSpan: KVX7_ERR_CONTROLLER (4), controller code unreadable", true},
    {"KVX7_OutSpan", 4, 0, ResultContext::Device, "", "KVX7_OutSpan: FT_IO_ERROR (4)", false},
    {"KVX7_GetOutAll", 5, 0, ResultContext::Device, "", "KVX7_GetOutAll: KVX7_ERR_PARAMETER or FT_INSUFFICIENT_RESOURCES (5)", false},
    {"KVX7_OutSpan", 5, 0, ResultContext::Api, "12 is outside 0.1 to 9.999999",
     "KVX7_OutSpan: KVX7_ERR_PARAMETER (5), 12 is outside 0.1 to 9.999999", false},
    {"KVX7_OutAverageTimes", 6, 0, ResultContext::Device, "", "KVX7_OutAverageTimes: KVX7_ERR_COMMUNICATION (6)", false},
    {"KVX7_GetBufferDataNormal", 9, 0, ResultContext::Device, "", "KVX7_GetBufferDataNormal: KVX7_ERR_MEMORY (9)", false},
    {"KVX7_Open", 2, 0, ResultContext::Link, "", "KVX7_Open: FT_DEVICE_NOT_FOUND (2)", false},
    {"KVX7_Close", 6, 0, ResultContext::Link, "", "KVX7_Close: FT_INVALID_PARAMETER (6)", false},
    {"KVX7_Maintenance", 77, 0, ResultContext::Link, "", "KVX7_Maintenance: FT_STATUS 77 (77)", false},
};

TEST(ErrorText, OperationNameNumberCodeAndDetail) {
    for (const TextCase& row : kTexts) {
        const kvx7::Error error(row.operation, row.result, row.controllerCode, row.context, row.detail);
        EXPECT_STREQ(error.what(), row.text);
        EXPECT_EQ(error.detail(), row.detail) << row.text;
        EXPECT_EQ(error.controllerError(), row.controllerError) << row.text;
    }
}

TEST(ErrorText, ARefusalOfTheApiIsAParameterResultWithItsReason) {
    const kvx7::Error refusal = kvx7::Refusal("KVX7_ExecMemCopy", "from 16 is outside 0 to 15");
    EXPECT_EQ(refusal.result(), KVX7_ERR_PARAMETER);
    EXPECT_EQ(refusal.name(), "KVX7_ERR_PARAMETER");
    EXPECT_EQ(refusal.controllerCode(), 0);
    EXPECT_FALSE(refusal.controllerError());
    EXPECT_STREQ(refusal.what(), "KVX7_ExecMemCopy: KVX7_ERR_PARAMETER (5), from 16 is outside 0 to 15");
}

TEST(ErrorText, ControllerCodes) {
    EXPECT_EQ(kvx7::ControllerCodeText(0x06), "0x06");
    EXPECT_EQ(kvx7::ControllerCodeText(0x09), "0x09");
    EXPECT_EQ(kvx7::ControllerCodeText(0xFF), "0xFF");
    EXPECT_EQ(kvx7::ControllerCodeText(-1), "unreadable");
}

}  // namespace
