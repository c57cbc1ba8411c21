// The catalogue of the C++ API held against the library's own command tables, so that the two
// never drift apart. Each catalogue row is checked once, table-driven:
//   - its request codes, limits and decimals against the table row of the same codes (the
//     integer, decimal and count tables are data), and every table row claimed by exactly one
//     catalogue row;
//   - its bound export, called through the scripted fake driver: the request frame it sends
//     (command code and UnitCode at each selector, the value's text), the values it takes at
//     its limits, the values it refuses one step beyond them (nothing sent), and the values it
//     accepts and refuses when read back;
//   - the API's own value check refusing and accepting at the same boundaries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engines/command_tables.h"
#include "kvx7/catalogue.hpp"
#include "kvx7/values.hpp"
#include "support/fake_driver.h"

namespace {

using kvx7::Entry;
using kvx7::ValueType;
using kvx7::test::FakeDriver;
using kvx7::test::WithBcc;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ---- The command tables as one list --------------------------------------------------------
enum class Table { Int, Real, Long };

struct TableRow {
    Table table;
    int32_t index;
    const char* readCode;
    const char* writeCode;
    double minimum;
    double maximum;
    int decimals;  // 6 or 3 for the decimal table, 0 otherwise
};

std::vector<TableRow> AllTableRows() {
    std::vector<TableRow> rows;
    for (const auto& row : kvx7::IntCommandTable) {
        if (row.index >= 0) {
            rows.push_back({Table::Int, row.index, row.readCode, row.writeCode, double(row.minimum), double(row.maximum), 0});
        }
    }
    for (const auto& row : kvx7::RealCommandTable) {
        if (row.index >= 0) {
            rows.push_back({Table::Real, row.index, row.readCode, row.writeCode, row.minimum, row.maximum, row.threeDecimals ? 3 : 6});
        }
    }
    for (const auto& row : kvx7::LongCommandTable) {
        if (row.index >= 0) {
            rows.push_back({Table::Long, row.index, row.readCode, row.writeCode, double(row.minimum), double(row.maximum), 0});
        }
    }
    return rows;
}

std::string CodeOf(const char* code) { return code == nullptr ? std::string() : std::string(code); }

// The table a row of this value type must come from.
Table TableOf(ValueType type) {
    switch (type) {
    case ValueType::Decimal:
        return Table::Real;
    case ValueType::Count:
        return Table::Long;
    default:
        return Table::Int;
    }
}

// The table rows an entry stands for: the one of its codes, or for the memory copy the three
// rows of its three requests ("WSF/WDF/WCF").
std::vector<const TableRow*> RowsOf(const Entry& entry, const std::vector<TableRow>& rows) {
    std::vector<std::string> codes;
    if (std::holds_alternative<kvx7::PortStatusRead>(entry.shape)) {
        return {};  // no command
    }
    if (entry.type == ValueType::MemoryCopy) {
        codes = {"WSF", "WDF", "WCF"};
    } else {
        codes = {std::string(entry.readCode.empty() ? entry.writeCode : entry.readCode)};
    }
    std::vector<const TableRow*> found;
    for (const std::string& code : codes) {
        for (const TableRow& row : rows) {
            if ((row.readCode != nullptr && row.readCode == code) || (row.writeCode != nullptr && row.writeCode == code)) {
                found.push_back(&row);
            }
        }
    }
    return found;
}

// ---- Wire texts, as the protocol writes them ---------------------------------------------------
// Integer: five digits. Count: sign and ten digits. Decimal: sign, three digits, '.', six
// digits; in a request, a row keeping three decimals sends decimals four to six as '0'.
enum class Direction { Request, Reply };
std::optional<std::string> WireText(const Entry& entry, double value, Direction direction = Direction::Request) {
    char text[32];
    switch (entry.type) {
    case ValueType::Integer:
        if (value < 0 || value > 99999) {
            return std::nullopt;
        }
        std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(value));
        return text;
    case ValueType::Count:
        if (value < 0 || value > 9999999999.0) {
            return std::nullopt;
        }
        std::snprintf(text, sizeof text, "+%010llu", static_cast<unsigned long long>(value));
        return text;
    case ValueType::Decimal: {
        long long millionths = std::llround(value * 1e6);
        if (entry.decimals == 3 && direction == Direction::Request) {
            millionths = millionths / 1000 * 1000;
        }
        const long long magnitude = millionths < 0 ? -millionths : millionths;
        if (magnitude > 999999999) {
            return std::nullopt;
        }
        std::snprintf(text, sizeof text, "%c%03lld.%06lld", millionths < 0 ? '-' : '+', magnitude / 1000000, magnitude % 1000000);
        return text;
    }
    case ValueType::MemoryCopy:
        break;
    }
    return std::nullopt;
}

// One step beyond a limit: 1 for whole numbers, a millionth for decimals.
double Step(const Entry& entry) { return entry.type == ValueType::Decimal ? 1e-6 : 1.0; }

template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

// ---- Calling a row's bound export --------------------------------------------------------------
// The export in the row's shape, reading into or writing from a double that stands for either
// value type.
uint32_t CallRead(const Entry& entry, uint32_t selector, double& value, unsigned char bcc) {
    const FT_HANDLE handle = FakeD2xx_Handle();
    KVX7_DWORD word = 0;
    double decimal = 0;
    const uint32_t result = std::visit(
        Overloaded{
            [&](const kvx7::SelectorReadWrite<KVX7_DWORD>& s) { return uint32_t(s.call(handle, selector, 0, &word, bcc)); },
            [&](const kvx7::SelectorReadWrite<double>& s) { return uint32_t(s.call(handle, selector, 0, &decimal, bcc)); },
            [&](const kvx7::SelectorRead<KVX7_DWORD>& s) { return uint32_t(s.call(handle, selector, &word, bcc)); },
            [&](const kvx7::SelectorRead<double>& s) { return uint32_t(s.call(handle, selector, &decimal, bcc)); },
            [&](const kvx7::DirectionReadWrite& s) { return uint32_t(s.call(handle, 0, &word, bcc)); },
            [&](const kvx7::PortStatusRead& s) { return uint32_t(s.call(handle, &word)); },
            [](const auto&) -> uint32_t {
                ADD_FAILURE() << "a write-only shape cannot read";
                return KVX7_ERR_PARAMETER;
            },
        },
        entry.shape);
    value = entry.type == ValueType::Decimal ? decimal : static_cast<double>(word);
    return result;
}

uint32_t CallWrite(const Entry& entry, uint32_t selector, double value, unsigned char bcc) {
    const FT_HANDLE handle = FakeD2xx_Handle();
    // A value below 0 or above 32 bits is the caller's number as the 32-bit word it becomes.
    KVX7_DWORD word = static_cast<KVX7_DWORD>(static_cast<uint32_t>(static_cast<int64_t>(value)));
    double decimal = value;
    return std::visit(
        Overloaded{
            [&](const kvx7::SelectorReadWrite<KVX7_DWORD>& s) { return uint32_t(s.call(handle, selector, 1, &word, bcc)); },
            [&](const kvx7::SelectorReadWrite<double>& s) { return uint32_t(s.call(handle, selector, 1, &decimal, bcc)); },
            [&](const kvx7::SelectorWriteValue& s) { return uint32_t(s.call(handle, selector, 1, word, bcc)); },
            [&](const kvx7::DirectionReadWrite& s) { return uint32_t(s.call(handle, 1, &word, bcc)); },
            [&](const kvx7::ActionWrite& s) { return uint32_t(s.call(handle, &word, bcc)); },
            [](const auto&) -> uint32_t {
                ADD_FAILURE() << "a read-only shape cannot write";
                return KVX7_ERR_PARAMETER;
            },
        },
        entry.shape);
}

uint32_t CallCopy(const Entry& entry, kvx7::MemoryCopyBytes bytes, unsigned char bcc) {
    return std::get<kvx7::MemoryCopyWrite>(entry.shape).call(FakeD2xx_Handle(), bytes.data(), bcc);
}

// The API's own check of a value for the row.
kvx7::Value ApiValue(const Entry& entry, double value) {
    if (entry.type == ValueType::Decimal) {
        return value;
    }
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

// The selectors of a row: 0 and 1 for heads and outputs, 0 for the controller as a whole.
std::vector<uint32_t> Selectors(const Entry& entry) {
    return entry.target == kvx7::TargetKind::None ? std::vector<uint32_t>{0} : std::vector<uint32_t>{0, 1};
}

std::string Request(std::string_view code, char unit, std::string_view data = {}) {
    return WithBcc(std::string("%EE#") + std::string(code) + unit + std::string(data));
}
std::string Reply(std::string_view code, std::string_view data = {}) { return WithBcc(std::string("%EE$") + std::string(code) + std::string(data)); }

// ---- The tests -----------------------------------------------------------------------------------
class CatalogueRow : public ::testing::TestWithParam<std::size_t> {
protected:
    const Entry& entry() const { return kvx7::Catalogue()[GetParam()]; }
};

std::string RowName(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string name(kvx7::Catalogue()[info.param].exportName);
    return name;
}

TEST_P(CatalogueRow, CodesLimitsAndDecimalsAreTheTables) {
    const Entry& row = entry();
    const std::vector<TableRow> tables = AllTableRows();
    const std::vector<const TableRow*> found = RowsOf(row, tables);
    if (std::holds_alternative<kvx7::PortStatusRead>(row.shape)) {
        EXPECT_THAT(found, IsEmpty()) << "the port status exchanges no command";
        EXPECT_EQ(row.minimum, 0.0);
        EXPECT_EQ(row.maximum, 4294967295.0);
        return;
    }
    if (row.type == ValueType::MemoryCopy) {
        ASSERT_EQ(found.size(), 3u) << "one table row for each of the three requests";
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(found[i]->table, Table::Int);
            EXPECT_EQ(found[i]->readCode, nullptr);
            EXPECT_EQ(found[i]->minimum, kvx7::kMemoryCopyParts[i].minimum) << kvx7::kMemoryCopyParts[i].name;
            EXPECT_EQ(found[i]->maximum, kvx7::kMemoryCopyParts[i].maximum) << kvx7::kMemoryCopyParts[i].name;
        }
        return;
    }
    ASSERT_EQ(found.size(), 1u) << "exactly one table row has the codes " << row.readCode << " " << row.writeCode;
    const TableRow& table = *found[0];
    EXPECT_EQ(table.table, TableOf(row.type)) << "the value type decides the table";
    EXPECT_EQ(CodeOf(table.readCode), row.readCode);
    EXPECT_EQ(CodeOf(table.writeCode), row.writeCode);
    EXPECT_EQ(table.minimum, row.minimum);
    EXPECT_EQ(table.maximum, row.maximum);
    EXPECT_EQ(table.decimals, row.decimals);
}

TEST_P(CatalogueRow, ItsExportSendsItsCodesAndUnitCodes) {
    const Entry& row = entry();
    if (std::holds_alternative<kvx7::PortStatusRead>(row.shape)) {
        FakeDriver fake;
        fake.EventStatus(0xFFFFFFFFu);
        double value = 0;
        EXPECT_EQ(CallRead(row, 0, value, 1), KVX7_OK);
        EXPECT_EQ(value, row.maximum);
        EXPECT_THAT(fake.Written(), IsEmpty());
        EXPECT_EQ(fake.Count("FT_GetStatus"), 1u);
        return;
    }
    for (const uint32_t selector : Selectors(row)) {
        const char unit = row.unitCode(selector);
        SCOPED_TRACE(std::string("UnitCode ") + unit);
        if (row.readable()) {
            for (const double limit : {row.minimum, row.maximum}) {
                FakeDriver fake;
                fake.Reply(Reply(row.readCode, *WireText(row, limit, Direction::Reply)));
                double value = -1;
                EXPECT_EQ(CallRead(row, selector, value, 1), KVX7_OK);
                EXPECT_THAT(fake.Written(), ElementsAre(Request(row.readCode, unit)));
                EXPECT_DOUBLE_EQ(value, limit);
            }
        }
        if (row.type == ValueType::MemoryCopy) {
            FakeDriver fake;
            for (const char* code : {"WSF", "WDF", "WCF"}) {
                fake.Reply(Reply(code));
            }
            EXPECT_EQ(CallCopy(row, {15, 14, 2}, 1), KVX7_OK);
            EXPECT_THAT(fake.Written(), ElementsAre(Request("WSF", unit, "00015"), Request("WDF", unit, "00014"), Request("WCF", unit, "00002")));
            continue;
        }
        if (row.writable()) {
            std::vector<double> values{row.minimum, row.maximum};
            if (row.type == ValueType::Decimal) {
                values.push_back(1.234567);  // six decimals or three on the wire
            }
            for (const double value : values) {
                FakeDriver fake;
                fake.Reply(Reply(row.writeCode));
                EXPECT_EQ(CallWrite(row, selector, value, 1), KVX7_OK) << value;
                EXPECT_THAT(fake.Written(), ElementsAre(Request(row.writeCode, unit, *WireText(row, value))));
            }
        }
    }
}

TEST_P(CatalogueRow, ItsExportRefusesOneStepBeyondItsLimits) {
    const Entry& row = entry();
    if (std::holds_alternative<kvx7::PortStatusRead>(row.shape)) {
        GTEST_SKIP() << "the port status word has no limits to pass";
    }
    if (row.type == ValueType::MemoryCopy) {
        // The three requests go one after the other: a part beyond its limit is refused
        // before its own request, after those of the parts before it.
        const char* codes[] = {"WSF", "WDF", "WCF"};
        for (std::size_t bad = 0; bad < 3; ++bad) {
            kvx7::MemoryCopyBytes bytes{0, 0, 0};
            bytes[bad] = static_cast<unsigned char>(kvx7::kMemoryCopyParts[bad].maximum + 1);
            FakeDriver fake;
            std::vector<std::string> expected;
            for (std::size_t i = 0; i < bad; ++i) {
                fake.Reply(Reply(codes[i]));
                expected.push_back(Request(codes[i], row.unitCode(0), "00000"));
            }
            EXPECT_EQ(CallCopy(row, bytes, 1), KVX7_ERR_PARAMETER) << kvx7::kMemoryCopyParts[bad].name;
            EXPECT_EQ(fake.Written(), expected) << kvx7::kMemoryCopyParts[bad].name;
            EXPECT_NE(kvx7::ValueProblem(row, bytes), "") << kvx7::kMemoryCopyParts[bad].name;
        }
        EXPECT_EQ(kvx7::ValueProblem(row, kvx7::MemoryCopyBytes{15, 15, 2}), "");
        return;
    }
    const double below = row.minimum - Step(row);
    const double above = row.maximum + Step(row);
    for (const uint32_t selector : Selectors(row)) {
        SCOPED_TRACE(std::string("UnitCode ") + row.unitCode(selector));
        if (row.writable()) {
            for (const double beyond : {below, above}) {
                FakeDriver fake;
                fake.Reply(Reply(row.writeCode));
                EXPECT_EQ(CallWrite(row, selector, beyond, 1), KVX7_ERR_PARAMETER) << beyond;
                EXPECT_THAT(fake.Written(), IsEmpty()) << "nothing is sent for " << beyond;
            }
        }
        if (row.readable()) {
            // A value read back beyond the limits is not taken; where its text cannot be
            // written (below 0 in five digits, beyond three integer digits) there is no such reply.
            for (const double beyond : {below, above}) {
                const std::optional<std::string> text = WireText(row, beyond, Direction::Reply);
                if (!text) {
                    continue;
                }
                FakeDriver fake;
                fake.Reply(Reply(row.readCode, *text));
                double value = 0;
                EXPECT_EQ(CallRead(row, selector, value, 1), KVX7_ERR_COMMUNICATION) << *text;
            }
        }
    }
    // The API's own check draws the same lines.
    EXPECT_EQ(kvx7::ValueProblem(row, ApiValue(row, row.minimum)), "");
    EXPECT_EQ(kvx7::ValueProblem(row, ApiValue(row, row.maximum)), "");
    if (row.type == ValueType::Decimal || row.minimum > 0) {
        EXPECT_NE(kvx7::ValueProblem(row, ApiValue(row, below)), "") << below;
    }
    EXPECT_NE(kvx7::ValueProblem(row, ApiValue(row, above)), "") << above;
}

INSTANTIATE_TEST_SUITE_P(EveryRow, CatalogueRow, ::testing::Range<std::size_t>(0, kvx7::Catalogue().size()), RowName);

// Every row of the integer, decimal and count tables belongs to exactly one catalogue row,
// and no two catalogue rows share a table row. (The two-output reads RMA and RMB are the
// measurement snapshot, not catalogue rows.)
TEST(CatalogueAgainstTables, EveryTableRowHasExactlyOneCatalogueRow) {
    const std::vector<TableRow> tables = AllTableRows();
    std::map<const TableRow*, std::vector<std::string>> claims;
    for (const Entry& entry : kvx7::Catalogue()) {
        for (const TableRow* row : RowsOf(entry, tables)) {
            claims[row].push_back(std::string(entry.exportName));
        }
    }
    for (const TableRow& row : tables) {
        const auto claim = claims.find(&row);
        const std::string codes = CodeOf(row.readCode) + "/" + CodeOf(row.writeCode);
        ASSERT_NE(claim, claims.end()) << "no catalogue row for " << codes;
        EXPECT_EQ(claim->second.size(), 1u) << codes << " claimed by " << ::testing::PrintToString(claim->second);
    }
}

}  // namespace
