// The catalogue, values and result names as a host uses them, including what the headers
// compute at compile time (a C++17 compiler must evaluate the same constant expressions).
#include "kvx7/values.hpp"
#include "kvx7/catalogue.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>
#if __cplusplus >= 202002L
#include <ranges>
#include <span>
#endif

#include "host_program.h"

namespace {

// The lookup runs in the compiler. Were it to yield null, the next assertion could not read
// through it and the build would stop, so code further down can dereference the same lookup
// without a null test.
constexpr const kvx7::Entry* kSpan = kvx7::FindEntry("out-span");
static_assert(kSpan->exportName == "KVX7_OutSpan");
static_assert(kvx7::FindEntry("KVX7_GetAlarmState")->name() == "alarm-state");
// The prefix is dropped, a capital opens a new lower-case word after a hyphen, and digits stay
// with their letters: SysRs232cBaudrate splits into sys, rs232c and baudrate.
static_assert(kvx7::DeriveName("KVX7_SysRs232cBaudrate").view() == "sys-rs232c-baudrate");
static_assert(kvx7::MeaningOf(*kvx7::FindEntry("out-average-times"), 3) == "8 samples");
// The third argument picks one part of a value that has several; the number 1 is then looked up in
// the meanings of that part alone.
static_assert(kvx7::MeaningOf(*kvx7::FindEntry("exec-mem-copy"), 1, "what") == "the head and output settings");
static_assert(kvx7::TargetsOf(kvx7::TargetKind::Out).size() == 2 && kvx7::TargetsOf(kvx7::TargetKind::Out)[1] == kvx7::kOut2);
static_assert(kvx7::kHeadA != kvx7::kHeadB && kvx7::kOut1 != kvx7::kHeadA);
static_assert(*kvx7::FindTarget(kvx7::TargetKind::Head, "b") == kvx7::kHeadB);
static_assert(kvx7::FindTarget(kvx7::TargetKind::Out, "3") == nullptr);
// A number without a name gives an empty text here. ResultName fills that gap itself, as with
// "FT_STATUS 77" at the end of the run-time checks.
static_assert(kvx7::DriverStatusName(19) == "FT_DEVICE_LIST_NOT_READY" && kvx7::DriverStatusName(20).empty());

// The rows of a family, counted through a Span as any range is.
constexpr std::size_t RowsOf(kvx7::Family family) {
    std::size_t count = 0;
    // This loop is evaluated in a static_assert, so the begin, end and iteration of Span must all
    // stay constexpr.
    for (const kvx7::Entry& entry : kvx7::Catalogue()) {
        count += entry.family == family ? 1 : 0;
    }
    return count;
}
static_assert(RowsOf(kvx7::Family::Link) == 1, "the port status is the one row of the link");

}  // namespace

int CatalogueAndValuesPart() {
    int failures = 0;

    // The catalogue: every row found by its name and by its export, both of which it owns.
    const kvx7::Span<const kvx7::Entry> rows = kvx7::Catalogue();
    HOST_CHECK(!rows.empty());
    std::size_t found = 0;
    for (const kvx7::Entry& entry : rows) {
        // Addresses are compared, not contents, so the loop must bind by reference: a copied entry
        // would never match. If two rows shared a name, one lookup result could not equal both,
        // and the count would fall short of the number of rows.
        found += kvx7::FindEntry(entry.name()) == &entry && kvx7::FindEntry(entry.exportName) == &entry ? 1 : 0;
    }
    HOST_CHECK(found == rows.size());
    HOST_CHECK(&rows.front() == rows.data() && &rows.back() == rows.data() + rows.size() - 1);

    const kvx7::Entry& span = *kvx7::FindEntry("out-span");
    HOST_CHECK(span.type == kvx7::ValueType::Decimal && span.decimals == 6 && span.target == kvx7::TargetKind::Out);
    HOST_CHECK(span.readable() && span.writable() && span.unitCode(1) == '4');
    HOST_CHECK(kvx7::FamilyWord(span.family) == "output" && kvx7::TargetWord(span.target) == "out");
    HOST_CHECK(kvx7::AccessWord(span.access) == "read-write" && kvx7::ValueTypeWord(span.type) == "decimal");
    HOST_CHECK(kvx7::ShapeWord(span.shape) == "selector-direction");
    HOST_CHECK(std::holds_alternative<kvx7::SelectorReadWrite<double>>(span.shape));
    const kvx7::Entry& copy = *kvx7::FindEntry("exec-mem-copy");
    // The shape is a variant, and the alternative it holds tells how the export is called. The
    // memory copy has a write shape only, so readable() must be false.
    HOST_CHECK(std::holds_alternative<kvx7::MemoryCopyWrite>(copy.shape) && !copy.readable());
    HOST_CHECK(kvx7::kMemoryCopyParts[2].name == "what" && kvx7::kMemoryCopyParts[2].maximum == 2);
    HOST_CHECK(std::holds_alternative<kvx7::PortStatusRead>(kvx7::FindEntry("status")->shape));

    // Meanings: a Span of a table, and the tables themselves.
    const kvx7::Span<const kvx7::ValueMeaning> sampling = kvx7::MeaningsOf(*kvx7::FindEntry("cmn-sampling-cycle"));
    HOST_CHECK(sampling.size() == 10 && sampling[0].meaning == "20 us" && sampling[9].meaning == "20 ms");
    // A setting without a table of meanings gives an empty Span rather than an error.
    HOST_CHECK(kvx7::MeaningsOf(span).empty());
    // The copy value has three parts but just one table, the one for "what"; the count would also
    // show a table listed twice.
    std::size_t copyTables = 0;
    for (const kvx7::ValueMeanings& table : kvx7::MeaningTables()) {
        copyTables += table.exportName == "KVX7_ExecMemCopy" ? 1 : 0;
    }
    HOST_CHECK(copyTables == 1);

    // Targets.
    HOST_CHECK(kvx7::TargetKey(kvx7::kHeadB) == "B" && kvx7::TargetLabel(kvx7::kOut2) == "OUT2");
    // A setting without a target still gets a list of one, so a loop over its targets runs once
    // instead of being skipped.
    HOST_CHECK(kvx7::TargetLabel(kvx7::kWhole) == "-" && kvx7::TargetsOf(kvx7::TargetKind::None).size() == 1);
    // The two iterators come from separate calls. They form a valid range only because each call
    // returns a view of the same stored array; a list built anew per call would break this.
    std::vector<kvx7::Target> heads(kvx7::TargetsOf(kvx7::TargetKind::Head).begin(), kvx7::TargetsOf(kvx7::TargetKind::Head).end());
    HOST_CHECK(heads.size() == 2 && heads[0] == kvx7::kHeadA && heads[1] == kvx7::kHeadB);

    // A Span over the host's own containers, and refused for another element type (a derived
    // class would be walked with the wrong stride).
    const std::vector<double> points{1.5, -2.25, 3.0};
    const std::array<double, 2> pair{4.0, 5.0};
    const double plain[] = {6.0, 7.0, 8.0, 9.0};
    const kvx7::Span<const double> ofVector(points);
    const kvx7::Span<const double> ofArray(pair);
    const kvx7::Span<const double> ofPlain(plain);
    // Equal data pointers show that the Span refers to the vector's own elements. It owns nothing,
    // so the container must outlive it and must not reallocate meanwhile.
    HOST_CHECK(ofVector.size() == 3 && ofVector[1] == -2.25 && ofVector.data() == points.data());
    HOST_CHECK(ofArray.size() == 2 && ofArray.back() == 5.0);
    HOST_CHECK(ofPlain.size() == 4 && ofPlain.front() == 6.0);
    HOST_CHECK(kvx7::Span<const double>().empty());
    struct Derived : kvx7::Target {
        int more = 0;
    };
    // A pointer to Derived converts to a pointer to Target, so a constructor that tested only that
    // conversion would accept this vector. The refusal must also take the constructor out of
    // overload resolution, or is_constructible_v would still report true.
    static_assert(!std::is_constructible_v<kvx7::Span<const kvx7::Target>, const std::vector<Derived>&>);
    static_assert(!std::is_constructible_v<kvx7::Span<const double>, const std::vector<float>&>);
    static_assert(!std::is_constructible_v<kvx7::Span<double>, const std::vector<double>&>, "a view of constants stays one");
#if __cplusplus >= 202002L && defined(__cpp_lib_ranges)
    // Under C++20 a Span is a contiguous range: std::span takes it, std::ranges walk it.
    const std::span<const kvx7::Target> outputs = kvx7::TargetsOf(kvx7::TargetKind::Out);
    HOST_CHECK(outputs.size() == 2 && outputs[0] == kvx7::kOut1);
    HOST_CHECK(std::ranges::count_if(kvx7::Catalogue(), [](const kvx7::Entry& e) { return e.family == kvx7::Family::Link; }) == 1);
    // A class type counts as borrowed only if std::ranges::enable_borrowed_range is specialised
    // for it, so this assertion fails if that specialisation is lost.
    static_assert(std::ranges::contiguous_range<kvx7::Span<const double>> && std::ranges::borrowed_range<kvx7::Span<const double>>);
#endif

    // Values and their text.
    HOST_CHECK(kvx7::FormatMillionths(-12345678) == "-12.345678" && kvx7::FormatMillionths(0) == "0.000000");
    // Scaling 1.0000004 gives 1000000.4, which becomes 1000000; digits beyond the sixth decimal
    // are lost.
    HOST_CHECK(kvx7::ToMillionths(1.0000004) == 1000000 && kvx7::ToMillionths(-2.5) == -2500000);
    // The second argument is the number of digits before the point, leading zeros included. With
    // 3, "+001.500000" is 1 times 1000000 plus 500000.
    HOST_CHECK(kvx7::ParseFixedDecimal("+001.500000", 3) == std::optional<int64_t>(1500000));
    HOST_CHECK(kvx7::ParseFixedDecimal("-0012.000001", 4) == std::optional<int64_t>(-12000001));
    HOST_CHECK(!kvx7::ParseFixedDecimal("+001,500000", 3));
    HOST_CHECK(kvx7::FormatDecimalText(-1.5) == std::optional<std::string>("-001.500000"));
    // The text has room for three digits before the point, so 1000.0 yields no text instead of a
    // wider one.
    HOST_CHECK(!kvx7::FormatDecimalText(1000.0));
    HOST_CHECK(kvx7::RangeText(span) == "0.1 to 9.999999");
    HOST_CHECK(kvx7::RangeText(copy) == "0 to 15, 0 to 15, 0 to 2");
    HOST_CHECK(kvx7::LimitText(*kvx7::FindEntry("out-average-times"), 16) == "16");
    HOST_CHECK(kvx7::ValueText(kvx7::Value{kvx7::MemoryCopyBytes{1, 2, 0}}) == "1,2,0");
    HOST_CHECK(kvx7::ValueText(kvx7::Value{2.5}) == "2.500000" && kvx7::ValueText(kvx7::Value{uint32_t{7}}) == "7");
    // Values are equal when they agree to six decimals: 1.0000001 and 1.0 both come to 1000000
    // millionths, while 1.000001 comes to 1000001. An exact comparison of doubles would tell the
    // first pair apart.
    HOST_CHECK(kvx7::SameValue(kvx7::Value{1.0000001}, kvx7::Value{1.0}) && !kvx7::SameValue(kvx7::Value{1.000001}, kvx7::Value{1.0}));
    HOST_CHECK(kvx7::ValueProblem(span, kvx7::Value{1.5}).empty());
    // The type is judged before the range: 1 lies within 0.1 to 9.999999, yet the integer
    // alternative is refused. An empty answer, as on the line above, means the value is
    // acceptable.
    HOST_CHECK(kvx7::ValueProblem(span, kvx7::Value{uint32_t{1}}) == "a decimal number is needed (0.1 to 9.999999)");
    HOST_CHECK(kvx7::ValueProblem(copy, kvx7::Value{kvx7::MemoryCopyBytes{0, 16, 0}}) == "to 16 is outside 0 to 15");
    // The flag stays false if nothing is thrown, so a missing refusal fails the check just as a
    // wrong text does.
    bool refused = false;
    try {
        kvx7::CheckValue(*kvx7::FindEntry("out-average-times"), kvx7::Value{uint32_t{17}});
    } catch (const kvx7::Error& error) {
        refused = error.result() == KVX7_ERR_PARAMETER && error.detail() == "17 is outside 0 to 16" &&
                  std::string(error.what()) == "KVX7_OutAverageTimes: KVX7_ERR_PARAMETER (5), 17 is outside 0 to 16";
    }
    HOST_CHECK(refused);

    // Result names in their contexts.
    HOST_CHECK(kvx7::ResultName(4, 6, kvx7::ResultContext::Device) == "KVX7_ERR_CONTROLLER");
    HOST_CHECK(kvx7::ResultName(4, 0, kvx7::ResultContext::Device) == "FT_IO_ERROR");
    // Even on a link call, 5 could come from either side, so both names are given; 6 on the next
    // line can be told apart.
    HOST_CHECK(kvx7::ResultName(5, 0, kvx7::ResultContext::Link) == "KVX7_ERR_PARAMETER or FT_INSUFFICIENT_RESOURCES");
    HOST_CHECK(kvx7::ResultName(6, 0, kvx7::ResultContext::Link) == "FT_INVALID_PARAMETER");
    HOST_CHECK(kvx7::ResultName(77, 0, kvx7::ResultContext::Link) == "FT_STATUS 77");
    // -1 stands for a code that could not be read and is not printed as a number.
    HOST_CHECK(kvx7::ControllerCodeText(6) == "0x06" && kvx7::ControllerCodeText(-1) == "unreadable");
    HOST_CHECK(kvx7::ControllerCodeMeaning(6) == "outside the limits" && kvx7::ControllerCodeMeaning(0x20).empty());
    // With no detail given, the text ends after the controller code and has no trailing comma.
    const kvx7::Error reply("KVX7_OutSpan", KVX7_ERR_CONTROLLER, 0x06, kvx7::ResultContext::Device);
    HOST_CHECK(std::string(reply.what()) == "KVX7_OutSpan: KVX7_ERR_CONTROLLER (4), controller code 0x06");
    HOST_CHECK(reply.controllerError() && reply.name() == "KVX7_ERR_CONTROLLER" && reply.operation() == "KVX7_OutSpan");
    return failures;
}
