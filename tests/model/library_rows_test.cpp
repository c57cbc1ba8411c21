// The model keeps its own command table on purpose, as an independent check of the library. This
// test holds it against the library's command tables (written from tools/exports/exports.json):
// every row the library can send must be a command the model answers, with the same codes, the
// same form and the same limits. A setting added to exports.json and forgotten in the model
// fails here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "command_table.h"
#include "engines/command_tables.h"

namespace kvx7::model::test {
namespace {

std::string_view Code(const char* code) { return code == nullptr ? std::string_view() : std::string_view(code); }

// The model's command with either code of the library's row; null when it has none.
const Command* ModelRow(const char* read, const char* write) {
    for (const Command& command : kCommands) {
        if ((read != nullptr && command.read == read) || (write != nullptr && command.write == write)) {
            return &command;
        }
    }
    return nullptr;
}

int64_t Micro(double value) { return std::llround(value * static_cast<double>(wire::kMicro)); }

template <typename Row, std::size_t N>
void ExpectSettingRows(const std::array<Row, N>& table, const char* tableName, Form form) {
    for (std::size_t i = 0; i + 1 < N; ++i) {
        const Row& row = table[i];
        SCOPED_TRACE(std::string(tableName) + " row " + std::to_string(i) + " " + std::string(Code(row.readCode)) + "/" +
                     std::string(Code(row.writeCode)));
        const Command* command = ModelRow(row.readCode, row.writeCode);
        ASSERT_NE(command, nullptr) << "the model has no command for this row";
        EXPECT_EQ(command->read, Code(row.readCode));
        EXPECT_EQ(command->write, Code(row.writeCode));
        EXPECT_EQ(static_cast<int>(command->form), static_cast<int>(form));
        if (form == Form::Decimal) {
            EXPECT_EQ(command->minimum, Micro(row.minimum));
            EXPECT_EQ(command->maximum, Micro(row.maximum));
        } else {
            EXPECT_EQ(command->minimum, static_cast<int64_t>(row.minimum));
            EXPECT_EQ(command->maximum, static_cast<int64_t>(row.maximum));
        }
    }
}

TEST(LibraryRows, EveryIntegerRowIsTheModelsCommandWithItsLimits) {
    ExpectSettingRows(IntCommandTable, "IntCommandTable", Form::Integer);
}

TEST(LibraryRows, EveryDecimalRowIsTheModelsCommandWithItsLimitsAndDecimals) {
    ExpectSettingRows(RealCommandTable, "RealCommandTable", Form::Decimal);
    for (std::size_t i = 0; i + 1 < RealCommandTable.size(); ++i) {
        const RealCommandRow& row = RealCommandTable[i];
        const Command* command = ModelRow(row.readCode, row.writeCode);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->threeDecimals, row.threeDecimals != 0) << row.readCode;
    }
}

TEST(LibraryRows, EveryCountRowIsTheModelsCommandWithItsLimits) {
    ExpectSettingRows(LongCommandTable, "LongCommandTable", Form::Count);
}

TEST(LibraryRows, BothOutputsReadsAreTheModelsCommandsOfTheirForm) {
    for (std::size_t i = 0; i + 1 < MultiValueTable.size(); ++i) {
        const MultiValueRow& row = MultiValueTable[i];
        SCOPED_TRACE(row.code);
        const Command* command = ModelRow(row.code, nullptr);
        ASSERT_NE(command, nullptr);
        EXPECT_TRUE(command->write.empty());
        EXPECT_EQ(static_cast<int>(command->form), static_cast<int>(row.withStates != 0 ? Form::MeasureStates : Form::MeasureValues));
    }
}

// The other way round: every integer, decimal or count command of the model is a row of the
// library, so that a row dropped from exports.json (or a code mistyped there) is seen too.
TEST(LibraryRows, EveryModelSettingIsARowOfTheLibrary) {
    auto inLibrary = [](const Command& command) {
        auto matches = [&](const auto& table) {
            for (std::size_t i = 0; i + 1 < table.size(); ++i) {
                if (Code(table[i].readCode) == command.read && Code(table[i].writeCode) == command.write) {
                    return true;
                }
            }
            return false;
        };
        return matches(IntCommandTable) || matches(RealCommandTable) || matches(LongCommandTable);
    };
    for (const Command& command : kCommands) {
        if (command.form == Form::Integer || command.form == Form::Decimal || command.form == Form::Count) {
            EXPECT_TRUE(inLibrary(command)) << command.read << "/" << command.write;
        }
    }
}

}  // namespace
}  // namespace kvx7::model::test
