// kvx7/controller.hpp: an open controller as a C++ object over the library's C exports.
//
// kvx7::Controller owns one open handle and closes it when it goes out of scope. Every call
// is one or more exchanges with the controller; a failure is thrown as kvx7::Error naming the
// export, the result and the controller's code. Values are checked against the catalogue's
// limits before anything is sent.
//
// Threads: as the library's handles, a Controller takes one call at a time. Calls from several
// threads take turns (a lock of its own): a call waits for the one in progress, so that two
// exchanges never mix on one port. A call made from the progress callback of a buffered read
// takes its turn between two chunks. The Controller is movable and not copyable; close, move
// or destroy it only while no call on it is in progress, on another thread or around that
// callback. Different Controllers may be used on different threads at the same time. The
// controller code of an Error is read right after the failed call from the library's record
// of the calling thread's last call, which calls on other threads do not touch.
#ifndef KVX7_CONTROLLER_HPP
#define KVX7_CONTROLLER_HPP

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#if defined(_WIN32)
// The two calls of kernel32 that find the driver's own export at run time, declared as the
// Windows headers declare them (so that a host may include <windows.h> before or after this
// header) instead of including <windows.h> here: its macros (ERROR, SendMessage, min, max,
// DELETE, small, ...) would break host code that never asked for them. HMODULE is a pointer
// to the struct HINSTANCE__ unless the host builds with NO_STRICT; FARPROC returns INT_PTR.
struct HINSTANCE__;
namespace kvx7::detail {
#if defined(NO_STRICT) && !defined(STRICT)
using Win32Module = void*;
#else
using Win32Module = HINSTANCE__*;
#endif
using Win32Procedure = std::intptr_t(__stdcall*)();
extern "C" {
__declspec(dllimport) Win32Module __stdcall GetModuleHandleA(const char* moduleName);
__declspec(dllimport) Win32Procedure __stdcall GetProcAddress(Win32Module module, const char* procedureName);
}
}  // namespace kvx7::detail
#else
#include <dlfcn.h>
#endif

#include "KVX7_DLL64.h"
#include "kvx7/catalogue.hpp"
#include "kvx7/error.hpp"
#include "kvx7/values.hpp"

namespace kvx7 {

namespace detail {

// Throws a failed export's result with the controller code that the call left behind, and
// why it failed where that is known (the driver's reason for a failed open).
inline void Check(KVX7_DWORD result, std::string_view exportName, ResultContext context, std::string why = {}) {
    if (result == KVX7_OK) {
        return;
    }
    int32_t controllerCode = 0;
    KVX7_GetLastError(&controllerCode);
    throw Error(std::string(exportName), static_cast<uint32_t>(result), controllerCode, context, std::move(why));
}

template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

// Why this thread's last open failed, in the operating system's words and with a hint, from
// the driver's FTD2XX_GetOpenFailure where it has one (our ftd2xx does; it is not part of the
// D2XX interface, so it is looked up at run time and any other driver simply gives nothing).
inline std::string DriverOpenFailure() {
    using OpenFailure = uint32_t (*)(char* text, uint32_t size);
#if defined(_WIN32)
    const Win32Module driver = GetModuleHandleA("ftd2xx.dll");
    const auto found = driver != nullptr ? reinterpret_cast<OpenFailure>(reinterpret_cast<void (*)()>(GetProcAddress(driver, "FTD2XX_GetOpenFailure")))
                                         : nullptr;
#else
    const auto found = reinterpret_cast<OpenFailure>(dlsym(RTLD_DEFAULT, "FTD2XX_GetOpenFailure"));
#endif
    if (found == nullptr) {
        return {};
    }
    std::string text(256, '\0');
    uint32_t length = found(text.data(), static_cast<uint32_t>(text.size()));
    if (length >= text.size()) {  // longer than the first guess: ask again with room for all of it
        text.assign(length + 1, '\0');
        length = found(text.data(), static_cast<uint32_t>(text.size()));
    }
    text.resize(std::min<std::size_t>(length, text.size() - 1));
    return text;
}

// The serial number of list entry index. The buffer is cleared and closed so that a driver
// that writes no terminator cannot make the text run on.
inline std::string SerialNumberAt(KVX7_DWORD index) {
    std::array<char, KVX7_SERIAL_NUMBER_SIZE> serial{};
    Check(KVX7_GetSerialNumber(index, serial.data()), "KVX7_GetSerialNumber", ResultContext::Link);
    serial.back() = '\0';
    return serial.data();
}

}  // namespace detail

// ---- Discovery ----------------------------------------------------------------------------------
struct ControllerInfo {
    uint32_t index;      // position in the driver's list, for Controller::byIndex
    std::string serial;  // serial number, for Controller::bySerial
};

// The controllers the driver lists now, in list order.
inline std::vector<ControllerInfo> list() {
    KVX7_DWORD count = 0;
    detail::Check(KVX7_GetCount(&count), "KVX7_GetCount", ResultContext::Link);
    std::vector<ControllerInfo> found;
    for (KVX7_DWORD index = 0; index < count; ++index) {
        found.push_back({static_cast<uint32_t>(index), detail::SerialNumberAt(index)});
    }
    return found;
}

// The library file's own version, "2.30.2.2".
inline std::string libraryVersion() {
    MaintenanceRequest request{MAINT_GET_VERSION, 0, 0};
    detail::Check(KVX7_Maintenance(KVX7_MAINTENANCE_ACCESS_CODE, nullptr, nullptr, nullptr, &request), "KVX7_Maintenance",
                  ResultContext::Link);
    return std::to_string(request.dwParam1 >> 16) + "." + std::to_string(request.dwParam1 & 0xFFFF) + "." +
           std::to_string(request.dwParam2 >> 16) + "." + std::to_string(request.dwParam2 & 0xFFFF);
}

// ---- Readings -----------------------------------------------------------------------------------
// One output in a measurement snapshot: its value and the six state characters that follow it
// in the controller's combined read, in their order.
struct OutputReading {
    double value = 0.0;
    bool high = false;
    bool go = false;
    bool low = false;
    bool extOut1 = false;
    bool extOut2 = false;
    bool alarm = false;
};
// Both outputs, from one request (KVX7_GetOutAll): outputs[0] OUT1, outputs[1] OUT2.
struct Measurement {
    std::array<OutputReading, 2> outputs;
};

// ---- Buffering --------------------------------------------------------------------------------
// The buffering settings to write; a field left empty is not written.
struct BufferingSettings {
    std::optional<uint32_t> mode;                   // buffering-mode
    std::optional<uint32_t> type;                   // buffering-type
    std::optional<uint32_t> rate;                   // buffering-rate
    std::optional<uint32_t> storeNum;               // buffer-store-num
    std::optional<uint32_t> sampleTriggerStoreNum;  // buffer-sample-trigger-store-num
    std::optional<uint32_t> triggerPoint;           // buffer-trigger-point
    std::optional<uint32_t> triggerDelay;           // buffer-trigger-delay
    std::array<std::optional<uint32_t>, 2> eventCondition;  // buffer-event-condition of OUT1, OUT2
    std::optional<uint32_t> selfStop;               // buffer-self-stop
};

// The recording as the controller reports it.
struct BufferStatus {
    uint32_t state = 0;           // buffer-state: 0 stopped, 1 waiting for the trigger, 2 storing, 3 stopped by itself
    uint32_t recording = 0;       // exec-buffering: 1 while started
    uint32_t finalDataPoint = 0;  // buffer-final-data-point: the last point recorded
    uint32_t triggerCount = 0;    // buffer-trigger-count
    bool stopped() const { return state == 0 || state == 3; }
};

// The three forms of the buffered data read: 11 characters a point, 4 bytes a point (signed
// 32-bit millionths, least significant byte first, as the controller sends them), or the
// first value and then differences.
enum class BufferForm : uint8_t { Normal, Binary, Rapid };

// Called after every chunk with the points read so far and the points asked for; returning
// false cancels the read before the next chunk.
using FetchProgress = std::function<bool(uint32_t pointsRead, uint32_t pointsTotal)>;

struct FetchOptions {
    uint32_t chunk = 1000;  // points a request (1 to 99 999)
    FetchProgress progress;
};

// How a buffered read ended: all points read, or cancelled by the progress callback.
struct FetchResult {
    uint32_t pointsRead = 0;
    bool cancelled = false;
};

// The four sets of per-point limit data (points 1 to 96 000).
enum class LimitData : uint8_t { UpperLimit1, UpperLimit2, LowerLimit1, LowerLimit2 };
inline constexpr uint32_t kLimitDataPoints = 96000;

// The sets by name, for front ends that name them to people and in files: `name` as the
// settings are named after their exports ("buffer-upper-limit1-data", the form backups keep),
// `column` the short form of tables and CSV columns ("upper-limit1").
struct LimitDataSet {
    LimitData which;
    std::string_view name;
    std::string_view column;
};
inline constexpr LimitDataSet kLimitDataSets[] = {
    {LimitData::UpperLimit1, "buffer-upper-limit1-data", "upper-limit1"},
    {LimitData::UpperLimit2, "buffer-upper-limit2-data", "upper-limit2"},
    {LimitData::LowerLimit1, "buffer-lower-limit1-data", "lower-limit1"},
    {LimitData::LowerLimit2, "buffer-lower-limit2-data", "lower-limit2"},
};

// ---- The controller -------------------------------------------------------------------------------
class Controller {
public:
    // Opens the controller with this serial number, or at this position of list(). A failed
    // open is thrown with the driver's status; where the driver tells why (our ftd2xx does),
    // the Error's detail holds its reason: "/dev/pts/9: in use by another program, pid 123
    // (kvx7-sim); end it, or open another controller".
    static Controller bySerial(const std::string& serial) {
        FT_HANDLE handle = nullptr;
        const KVX7_DWORD result = KVX7_Open(&handle, serial.c_str());
        return Opened(handle, result, "KVX7_Open", serial);
    }
    static Controller byIndex(uint32_t index) {
        std::string serial = detail::SerialNumberAt(index);
        FT_HANDLE handle = nullptr;
        const KVX7_DWORD result = KVX7_OpenByIndex(index, &handle);
        return Opened(handle, result, "KVX7_OpenByIndex", std::move(serial));
    }

    Controller(Controller&&) noexcept = default;
    Controller& operator=(Controller&& other) noexcept {
        if (this != &other) {
            CloseQuietly();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;
    ~Controller() { CloseQuietly(); }

    // Closes the handle now; a failure of the driver is thrown (the handle is given up either way).
    void close() {
        if (!state_) {
            return;
        }
        const FT_HANDLE handle = state_->handle;
        state_.reset();
        detail::Check(KVX7_Close(handle), "KVX7_Close", ResultContext::Link);
    }

    bool isOpen() const { return state_ != nullptr; }
    const std::string& serial() const { return State("serial").serial; }
    // The library's handle, for calls of the C exports that this class does not wrap.
    FT_HANDLE handle() const { return State("handle").handle; }

    // The block check code on requests and replies (on after open).
    void setBlockCheck(bool on) { State("setBlockCheck").bcc = on ? 1 : 0; }
    bool blockCheck() const { return State("blockCheck").bcc != 0; }

    // Read and write timeouts of the port (10 000 ms after open), for instance shorter so that
    // a silent controller is noticed sooner.
    void setTimeouts(std::chrono::milliseconds read, std::chrono::milliseconds write) {
        Call call(*this, "KVX7_Maintenance");
        if (read.count() < 1 || write.count() < 1 || read.count() > 0xFFFFFFFF || write.count() > 0xFFFFFFFF) {
            throw Refusal("KVX7_Maintenance", "timeouts must be 1 ms to 4294967295 ms");
        }
        MaintenanceDevice port{state_->handle, nullptr};
        MaintenanceRequest request{MAINT_SET_TIMEOUTS, static_cast<KVX7_DWORD>(read.count()), static_cast<KVX7_DWORD>(write.count())};
        detail::Check(KVX7_Maintenance(KVX7_MAINTENANCE_ACCESS_CODE, &port, nullptr, nullptr, &request), "KVX7_Maintenance",
                      ResultContext::Link);
    }

    // Read requests (a setting's or a state's read, measure, each chunk of a buffered read, a
    // read of limit data) are sent again up to this many times (0 after open) when they fail
    // on the line: no reply, a cut, garbled or dropped one, a wrong check code
    // (KVX7_ERR_COMMUNICATION) or the driver's I/O failure. A refusal and the controller's
    // error reply are final, and writes and actions are never sent again: the controller may
    // have carried out one whose reply was lost.
    void setReadRetries(unsigned retries) { State("setReadRetries").readRetries = retries; }
    unsigned readRetries() const { return State("readRetries").readRetries; }
    // Called before a read is sent again, with the failure, the attempt to come (1 to the
    // retries) and the retries allowed, so that a front end can say so ("sending it again (1 of
    // 3)"); on the thread of the call, while it holds the controller. Empty: none.
    using RetryNotice = std::function<void(const Error& failure, unsigned attempt, unsigned retries)>;
    void setRetryNotice(RetryNotice notice) {
        Open& open = State("setRetryNotice");
        const std::lock_guard<std::recursive_mutex> turn(open.turn);
        open.retryNotice = std::move(notice);
    }

    // ---- Settings and states by catalogue row ----
    // One value of a row at a target (kWhole for rows without one). A target of the wrong kind,
    // a row that cannot be read or written, or a value outside the row's limits is refused
    // before anything is sent.
    Value read(const Entry& entry, Target target = kWhole) {
        Call call(*this, entry.exportName);
        CheckTarget(entry, target);
        if (!entry.readable()) {
            throw Refusal(std::string(entry.exportName), std::string(entry.name()) + " cannot be read");
        }
        const unsigned char bcc = state_->bcc;
        const FT_HANDLE handle = state_->handle;
        const KVX7_DWORD selector = target.selector;
        Value value;
        const ResultContext context = std::holds_alternative<PortStatusRead>(entry.shape) ? ResultContext::Link : ResultContext::Device;
        Retried([&] {
            const KVX7_DWORD result = std::visit(
                detail::Overloaded{
                    [&](const SelectorReadWrite<KVX7_DWORD>& shape) { return ReadInto<KVX7_DWORD>(value, [&](KVX7_DWORD* v) { return shape.call(handle, selector, 0, v, bcc); }); },
                    [&](const SelectorReadWrite<double>& shape) { return ReadInto<double>(value, [&](double* v) { return shape.call(handle, selector, 0, v, bcc); }); },
                    [&](const SelectorRead<KVX7_DWORD>& shape) { return ReadInto<KVX7_DWORD>(value, [&](KVX7_DWORD* v) { return shape.call(handle, selector, v, bcc); }); },
                    [&](const SelectorRead<double>& shape) { return ReadInto<double>(value, [&](double* v) { return shape.call(handle, selector, v, bcc); }); },
                    [&](const DirectionReadWrite& shape) { return ReadInto<KVX7_DWORD>(value, [&](KVX7_DWORD* v) { return shape.call(handle, 0, v, bcc); }); },
                    [&](const PortStatusRead& shape) { return ReadInto<KVX7_DWORD>(value, [&](KVX7_DWORD* v) { return shape.call(handle, v); }); },
                    [](const auto&) -> KVX7_DWORD { return KVX7_ERR_PARAMETER; },  // write-only shapes: refused above
                },
                entry.shape);
            detail::Check(result, entry.exportName, context);
        });
        return value;
    }

    void write(const Entry& entry, Target target, const Value& value) {
        Call call(*this, entry.exportName);
        CheckTarget(entry, target);
        if (!entry.writable()) {
            throw Refusal(std::string(entry.exportName), std::string(entry.name()) + " cannot be written");
        }
        CheckValue(entry, value);
        const unsigned char bcc = state_->bcc;
        const FT_HANDLE handle = state_->handle;
        const KVX7_DWORD selector = target.selector;
        const KVX7_DWORD result = std::visit(
            detail::Overloaded{
                [&](const SelectorReadWrite<KVX7_DWORD>& shape) {
                    KVX7_DWORD written = std::get<uint32_t>(value);
                    return shape.call(handle, selector, 1, &written, bcc);
                },
                [&](const SelectorReadWrite<double>& shape) {
                    double written = std::get<double>(value);
                    return shape.call(handle, selector, 1, &written, bcc);
                },
                [&](const SelectorWriteValue& shape) { return shape.call(handle, selector, 1, std::get<uint32_t>(value), bcc); },
                [&](const DirectionReadWrite& shape) {
                    KVX7_DWORD written = std::get<uint32_t>(value);
                    return shape.call(handle, 1, &written, bcc);
                },
                [&](const ActionWrite& shape) {
                    KVX7_DWORD written = std::get<uint32_t>(value);
                    return shape.call(handle, &written, bcc);
                },
                [&](const MemoryCopyWrite& shape) {
                    MemoryCopyBytes written = std::get<MemoryCopyBytes>(value);
                    return shape.call(handle, written.data(), bcc);
                },
                [](const auto&) -> KVX7_DWORD { return KVX7_ERR_PARAMETER; },  // read-only shapes: refused above
            },
            entry.shape);
        detail::Check(result, entry.exportName, ResultContext::Device);
    }
    void write(const Entry& entry, const Value& value) { write(entry, kWhole, value); }

    // The same by name ("out-span"); an unknown name is refused.
    Value read(std::string_view name, Target target = kWhole) { return read(Lookup(name), target); }
    void write(std::string_view name, Target target, const Value& value) { write(Lookup(name), target, value); }
    void write(std::string_view name, const Value& value) { write(Lookup(name), kWhole, value); }

    // Typed forms: get<uint32_t>("out-average-times", kOut2), get<double>("out-span", kOut1).
    template <typename T>
    T get(std::string_view name, Target target = kWhole) {
        const Entry& entry = Lookup(name);
        // The row decides the type: a wrong one is refused before the request is sent.
        if ((entry.type == ValueType::Decimal) != std::is_same_v<T, double>) {
            throw Refusal(std::string(entry.exportName), std::string(entry.name()) + " holds a " + std::string(ValueTypeWord(entry.type)));
        }
        const Value value = read(entry, target);
        if (const T* typed = std::get_if<T>(&value)) {
            return *typed;
        }
        throw Refusal(std::string(entry.exportName), std::string(entry.name()) + " holds a " + std::string(ValueTypeWord(entry.type)));
    }
    template <typename T>
    void set(std::string_view name, Target target, T value) {
        write(Lookup(name), target, ToValue(value));
    }
    template <typename T>
    void set(std::string_view name, T value) {
        write(Lookup(name), kWhole, ToValue(value));
    }

    // ---- Measurement ----
    // Both outputs' values and states from one request.
    Measurement measure() {
        Call call(*this, "KVX7_GetOutAll");
        return Retried([&] {
            std::array<char, 34> text{};
            detail::Check(KVX7_GetOutAll(state_->handle, text.data(), state_->bcc), "KVX7_GetOutAll", ResultContext::Device);
            Measurement measurement;
            for (std::size_t output = 0; output < 2; ++output) {
                const std::string_view field(text.data() + output * 17, 17);
                OutputReading& reading = measurement.outputs[output];
                reading.value = DecodeDecimal(field.substr(0, 11), 3, "KVX7_GetOutAll");
                bool* const states[] = {&reading.high, &reading.go, &reading.low, &reading.extOut1, &reading.extOut2, &reading.alarm};
                for (std::size_t i = 0; i < 6; ++i) {
                    *states[i] = field[11 + i] == '1';
                }
            }
            return measurement;
        });
    }

    // Both outputs' values only (KVX7_Get2OutMeasureValue): [0] OUT1, [1] OUT2.
    std::array<double, 2> measureValues() {
        Call call(*this, "KVX7_Get2OutMeasureValue");
        return Retried([&] {
            std::array<char, 22> text{};
            detail::Check(KVX7_Get2OutMeasureValue(state_->handle, text.data(), state_->bcc), "KVX7_Get2OutMeasureValue",
                          ResultContext::Device);
            const std::string_view all(text.data(), text.size());
            return std::array<double, 2>{DecodeDecimal(all.substr(0, 11), 3, "KVX7_Get2OutMeasureValue"),
                                         DecodeDecimal(all.substr(11, 11), 3, "KVX7_Get2OutMeasureValue")};
        });
    }

    // ---- Setting memories (0 to 15) ----
    uint32_t activeMemory() { return get<uint32_t>("exec-mem-change"); }
    void changeMemory(uint32_t memory) { set("exec-mem-change", memory); }
    // Copies memory from to memory to; what selects what is copied (0 to 2, as the controller defines).
    void copyMemory(uint32_t from, uint32_t to, uint32_t what) {
        const Entry& entry = Lookup("exec-mem-copy");
        if (from > 255 || to > 255 || what > 255) {
            throw Refusal(std::string(entry.exportName), "from, to and what must be 0 to 15, 0 to 15, 0 to 2");
        }
        write(entry, kWhole, MemoryCopyBytes{static_cast<unsigned char>(from), static_cast<unsigned char>(to), static_cast<unsigned char>(what)});
    }
    // Saves (what: 0 to 2) and initialises (what: 0 to 4) as the controller defines the values.
    void saveMemory(uint32_t what) { set("exec-mem-save", what); }
    void initialiseMemory(uint32_t what) { set("exec-mem-initialize", what); }

    // ---- Buffering ----
    void configureBuffering(const BufferingSettings& settings) {
        const std::pair<std::string_view, const std::optional<uint32_t>*> fields[] = {
            {"buffering-mode", &settings.mode},
            {"buffering-type", &settings.type},
            {"buffering-rate", &settings.rate},
            {"buffer-store-num", &settings.storeNum},
            {"buffer-sample-trigger-store-num", &settings.sampleTriggerStoreNum},
            {"buffer-trigger-point", &settings.triggerPoint},
            {"buffer-trigger-delay", &settings.triggerDelay},
            {"buffer-self-stop", &settings.selfStop},
        };
        // Every value is checked before the first is written.
        for (const auto& [name, field] : fields) {
            if (*field) {
                CheckValue(Lookup(name), Value{**field});
            }
        }
        for (const std::optional<uint32_t>& condition : settings.eventCondition) {
            if (condition) {
                CheckValue(Lookup("buffer-event-condition"), Value{*condition});
            }
        }
        for (const auto& [name, field] : fields) {
            if (*field) {
                set(name, **field);
            }
        }
        for (std::size_t output = 0; output < 2; ++output) {
            if (settings.eventCondition[output]) {
                set("buffer-event-condition", TargetsOf(TargetKind::Out)[output], *settings.eventCondition[output]);
            }
        }
    }
    void startBuffering() { set("exec-buffering", uint32_t{1}); }
    void stopBuffering() { set("exec-buffering", uint32_t{0}); }

    // The buffer is shared by both outputs; its status is read through OUT1 unless asked otherwise.
    BufferStatus bufferStatus(Target out = kOut1) {
        BufferStatus status;
        status.state = get<uint32_t>("buffer-state", out);
        status.recording = get<uint32_t>("exec-buffering");
        status.finalDataPoint = get<uint32_t>("buffer-final-data-point", out);
        status.triggerCount = get<uint32_t>("buffer-trigger-count", out);
        return status;
    }

    // Polls the status until the recording has stopped (or stopped by itself). keepWaiting, when
    // given, sees every status and may end the wait early by returning false.
    BufferStatus waitUntilStopped(std::chrono::milliseconds poll = std::chrono::milliseconds(100),
                                  const std::function<bool(const BufferStatus&)>& keepWaiting = {}) {
        for (;;) {
            const BufferStatus status = bufferStatus();
            if (status.stopped() || (keepWaiting && !keepWaiting(status))) {
                return status;
            }
            std::this_thread::sleep_for(poll);
        }
    }

    // Points first to last (1 to 99 999) of one output, appended to values as decimal numbers,
    // chunk by chunk. A failed chunk is thrown; values then holds every point of the chunks
    // before it. A cancel from the progress callback ends the read after the chunk in hand.
    FetchResult readBuffer(Target out, BufferForm form, uint32_t first, uint32_t last, std::vector<double>& values,
                           const FetchOptions& options = {}) {
        const Form& reading = kForms[static_cast<std::size_t>(form)];
        Call call(*this, reading.exportName);
        if (out.kind != TargetKind::Out || out.selector > 1) {
            throw Refusal(std::string(reading.exportName), "the buffer is read per output: OUT1 or OUT2");
        }
        if (first < 1 || last > 99999 || first > last) {
            throw Refusal(std::string(reading.exportName), "points " + std::to_string(first) + " to " + std::to_string(last) +
                                                             " are not a range within 1 to 99999");
        }
        if (options.chunk < 1 || options.chunk > 99999) {
            throw Refusal(std::string(reading.exportName), "a chunk is 1 to 99999 points");
        }
        const uint32_t total = last - first + 1;
        FetchResult outcome;
        std::vector<char> data;
        std::vector<double> chunk;
        values.reserve(values.size() + total);
        for (uint32_t start = first; start <= last;) {
            // (std::min) so that the min macro of a host's <windows.h> cannot take it.
            const uint32_t end = start + (std::min)(options.chunk, last - start + 1) - 1;
            const std::size_t count = end - start + 1;
            // A chunk is decoded whole before it is kept, so a failed one adds nothing.
            Retried([&] {
                data.assign(count * reading.bytesPerPoint, '\0');
                chunk.clear();
                BufferDataBlock block{start, end, 0, data.data()};
                detail::Check(reading.read(state_->handle, out.selector, &block, state_->bcc), reading.exportName, ResultContext::Device);
                for (std::size_t i = 0; i < count; ++i) {
                    chunk.push_back(reading.decode(std::string_view(data.data() + i * reading.bytesPerPoint, reading.bytesPerPoint), reading.exportName));
                }
            });
            values.insert(values.end(), chunk.begin(), chunk.end());
            outcome.pointsRead += static_cast<uint32_t>(count);
            if (end == last) {
                break;
            }
            start = end + 1;
            if (options.progress && !options.progress(outcome.pointsRead, total)) {
                outcome.cancelled = true;
                return outcome;
            }
        }
        if (options.progress) {
            options.progress(outcome.pointsRead, total);
        }
        return outcome;
    }
    std::vector<double> readBuffer(Target out, BufferForm form, uint32_t first, uint32_t last, const FetchOptions& options = {}) {
        std::vector<double> values;
        readBuffer(out, form, first, last, values, options);
        return values;
    }

    // ---- Per-point limit data ----
    // Points first to last (1 to 96 000) of one set of limit data, as decimal numbers.
    std::vector<double> readLimitData(LimitData which, uint32_t first, uint32_t last) {
        const LimitExport& limit = kLimitExports[static_cast<std::size_t>(which)];
        Call call(*this, limit.exportName);
        CheckLimitRange(limit.exportName, first, last);
        const std::size_t count = last - first + 1;
        return Retried([&] {
            std::vector<char> data(count * 11);
            BufferLimitBlock block{first, last, data.data()};
            detail::Check(limit.call(state_->handle, 0, &block, state_->bcc), limit.exportName, ResultContext::Device);
            std::vector<double> values(count);
            for (std::size_t i = 0; i < count; ++i) {
                values[i] = DecodeDecimal(std::string_view(data.data() + i * 11, 11), 3, limit.exportName);
            }
            return values;
        });
    }
    // Writes values to points first onward; every value is checked (-999.999999 to 999.999999)
    // before anything is sent.
    void writeLimitData(LimitData which, uint32_t first, Span<const double> values) {
        const LimitExport& limit = kLimitExports[static_cast<std::size_t>(which)];
        Call call(*this, limit.exportName);
        if (values.empty() || values.size() > kLimitDataPoints) {
            throw Refusal(std::string(limit.exportName), "1 to " + std::to_string(kLimitDataPoints) + " values are written at a time");
        }
        const uint32_t last = first + static_cast<uint32_t>(values.size()) - 1;
        CheckLimitRange(limit.exportName, first, last);
        std::string data;
        data.reserve(values.size() * 11);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::optional<std::string> text = FormatDecimalText(values[i]);
            if (!text) {
                throw Refusal(std::string(limit.exportName), "the value of point " + std::to_string(first + i) + " is outside -999.999999 to 999.999999");
            }
            data += *text;
        }
        BufferLimitBlock block{first, last, data.data()};
        detail::Check(limit.call(state_->handle, 1, &block, state_->bcc), limit.exportName, ResultContext::Device);
    }

private:
    struct Open {
        FT_HANDLE handle = nullptr;
        std::string serial;
        // Atomic, as they may be set on one thread while a call on another reads them.
        std::atomic<unsigned char> bcc{1};
        std::atomic<unsigned> readRetries{0};
        RetryNotice retryNotice;  // set and read while holding turn
        // Recursive only for a call made from the progress callback of a buffered read, which
        // runs while the read holds the lock; the operations themselves never nest it.
        std::recursive_mutex turn;
    };

    static bool LineFailure(const Error& error) { return detail::LineFailure(error); }

    // Runs one read exchange, again after a line failure while retries are left.
    template <typename Exchange>
    auto Retried(Exchange&& exchange) -> decltype(exchange()) {
        for (unsigned attempt = 0;; ++attempt) {
            try {
                return exchange();
            } catch (const Error& error) {
                const unsigned retries = state_->readRetries;
                if (attempt >= retries || !LineFailure(error)) {
                    throw;
                }
                if (state_->retryNotice) {
                    state_->retryNotice(error, attempt + 1, retries);
                }
            }
        }
    }

    // One exchange (or one run of them) in progress: refuses a call on a closed Controller, and
    // holds the turn until the call is done, while a call on another thread waits for it. Only
    // the operations that call an export take it; those built on them (get, set, bufferStatus,
    // ...) do not.
    class Call {
    public:
        Call(Controller& controller, std::string_view operation) : turn_(controller.State(operation).turn) {}

    private:
        std::lock_guard<std::recursive_mutex> turn_;
    };

    struct Form {
        std::string_view exportName;
        KVX7_DWORD (*read)(FT_HANDLE, KVX7_DWORD, BufferDataBlock*, unsigned char);
        std::size_t bytesPerPoint;
        double (*decode)(std::string_view field, std::string_view exportName);
    };
    static KVX7_DWORD ReadRapidAbsolute(FT_HANDLE handle, KVX7_DWORD out, BufferDataBlock* block, unsigned char bcc) {
        KVX7_DWORD keepDifferences = 0;  // every point rebuilt to its value
        return KVX7_GetBufferDataRapid(handle, out, block, &keepDifferences, bcc);
    }
    static double DecodeNormal(std::string_view field, std::string_view exportName) { return DecodeDecimal(field, 3, exportName); }
    static double DecodeRapid(std::string_view field, std::string_view exportName) { return DecodeDecimal(field, 4, exportName); }
    static double DecodeBinary(std::string_view field, std::string_view) {
        uint32_t bits = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            bits |= static_cast<uint32_t>(static_cast<unsigned char>(field[i])) << (8 * i);
        }
        return static_cast<double>(static_cast<int32_t>(bits)) / 1e6;
    }
    static constexpr Form kForms[] = {
        {"KVX7_GetBufferDataNormal", KVX7_GetBufferDataNormal, 11, DecodeNormal},
        {"KVX7_GetBufferBinaryData", KVX7_GetBufferBinaryData, 4, DecodeBinary},
        {"KVX7_GetBufferDataRapid", ReadRapidAbsolute, 12, DecodeRapid},
    };

    struct LimitExport {
        std::string_view exportName;
        KVX7_DWORD (*call)(FT_HANDLE, KVX7_DWORD, BufferLimitBlock*, unsigned char);
    };
    static constexpr LimitExport kLimitExports[] = {
        {"KVX7_BufferUpperLimit1Data", KVX7_BufferUpperLimit1Data},
        {"KVX7_BufferUpperLimit2Data", KVX7_BufferUpperLimit2Data},
        {"KVX7_BufferLowerLimit1Data", KVX7_BufferLowerLimit1Data},
        {"KVX7_BufferLowerLimit2Data", KVX7_BufferLowerLimit2Data},
    };

    explicit Controller(std::unique_ptr<Open> state) : state_(std::move(state)) {}

    static Controller Opened(FT_HANDLE handle, KVX7_DWORD result, std::string_view exportName, std::string serial) {
        if (result != KVX7_OK) {
            // Read before anything else can open on this thread; empty when the open itself
            // succeeded and a port setting failed after it.
            const std::string reason = detail::DriverOpenFailure();
            if (handle != nullptr) {
                KVX7_Close(handle);  // a port setting failed after the open itself succeeded
            }
            detail::Check(result, exportName, ResultContext::Link, reason);
        }
        auto state = std::make_unique<Open>();
        state->handle = handle;
        state->serial = std::move(serial);
        return Controller(std::move(state));
    }

    const Open& State(std::string_view operation) const {
        if (!state_) {
            throw Refusal(std::string(operation), "the controller is not open");
        }
        return *state_;
    }
    Open& State(std::string_view operation) { return const_cast<Open&>(std::as_const(*this).State(operation)); }

    void CloseQuietly() noexcept {
        if (state_) {
            KVX7_Close(state_->handle);
            state_.reset();
        }
    }

    static const Entry& Lookup(std::string_view name) {
        const Entry* entry = FindEntry(name);
        if (entry == nullptr) {
            throw Refusal(std::string(name), "no such setting or state");
        }
        return *entry;
    }

    static void CheckTarget(const Entry& entry, Target target) {
        if (target.kind != entry.target || target.selector > 1) {
            const std::string wanted = entry.target == TargetKind::Head  ? "head A or B"
                                       : entry.target == TargetKind::Out ? "OUT1 or OUT2"
                                                                         : "the controller as a whole";
            throw Refusal(std::string(entry.exportName), std::string(entry.name()) + " is addressed at " + wanted);
        }
    }

    static void CheckLimitRange(std::string_view exportName, uint32_t first, uint32_t last) {
        if (first < 1 || last > kLimitDataPoints || first > last) {
            throw Refusal(std::string(exportName), "points " + std::to_string(first) + " to " + std::to_string(last) +
                                                       " are not a range within 1 to " + std::to_string(kLimitDataPoints));
        }
    }

    static double DecodeDecimal(std::string_view field, std::size_t integerDigits, std::string_view exportName) {
        const std::optional<int64_t> millionths = ParseFixedDecimal(field, integerDigits);
        if (!millionths) {
            throw Error(std::string(exportName), KVX7_ERR_COMMUNICATION, 0, ResultContext::Device,
                        "'" + std::string(field) + "' is not a value");
        }
        return static_cast<double>(*millionths) / 1e6;
    }

    template <typename T, typename CallExport>
    static KVX7_DWORD ReadInto(Value& value, CallExport&& call) {
        T read{};
        const KVX7_DWORD result = call(&read);
        if constexpr (std::is_same_v<T, double>) {
            value = read;
        } else {
            value = static_cast<uint32_t>(read);
        }
        return result;
    }

    template <typename T>
    static Value ToValue(T value) {
        if constexpr (std::is_floating_point_v<T>) {
            return Value{static_cast<double>(value)};
        } else if constexpr (std::is_same_v<T, MemoryCopyBytes> || std::is_same_v<T, Value>) {
            return Value{value};
        } else {
            static_assert(std::is_integral_v<T>, "a setting takes a whole number, a decimal or the three bytes of a memory copy");
            return Value{static_cast<uint32_t>(value)};
        }
    }

    std::unique_ptr<Open> state_;
};

}  // namespace kvx7

#endif  // KVX7_CONTROLLER_HPP
